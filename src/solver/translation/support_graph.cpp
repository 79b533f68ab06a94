/*
 * Lays a scope's supports out as flat lists: build walks each scope atom's supports in order,
 * keeping each support's literal and owning place and the scope atoms of its rule's positive body,
 * then inverts those lists into dependents; clear empties all three.
 */
#include "solver/translation/support_graph.h"

#include "solver/translation/program_nogoods.h"

void SUPPORT_GRAPH::build(const PROGRAM_NOGOODS &program, const std::vector<GRULE> &rules,
                          const std::vector<MG_VARIABLE> &scope, const std::vector<uint32_t> &slot,
                          const std::vector<int32_t> *component) {
    clear();
    const uint32_t count = static_cast<uint32_t>(scope.size());
    for (uint32_t i = 0; i < count; ++i) {
        for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(scope[i])) {
            atomSupports.push({s.literal, i});
            const GRULE &r = rules[s.rule];
            if (r.hasBody)
                for (const GLITERAL &l : r.body.positive()) {
                    uint32_t j = slot[l.atom];
                    if (j == NONE || (component && (*component)[j] != (*component)[i])) continue;
                    inside.push(j);
                }
            // Closed once per support, even with no body, so inside's list k lines up with support
            // number k in atomSupports.
            inside.closeList();
        }
        atomSupports.closeList();
    }
    dependents.assignGrouped(count, [&](auto emit) {
        for (uint32_t k = 0; k < inside.size(); ++k)
            for (uint32_t j : inside[k]) emit(j, k);
    });
}

void SUPPORT_GRAPH::clear() {
    atomSupports.reset();
    inside.reset();
    dependents.reset();
}
