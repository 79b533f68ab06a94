#include "solver/translation/support_graph.h"

#include "solver/translation/program_nogoods.h"

void SUPPORT_GRAPH::build(const PROGRAM_NOGOODS &program, const std::vector<GRULE> &rules,
                          const std::vector<MG_VARIABLE> &scope, const std::vector<uint32_t> &slot,
                          const std::vector<int32_t> *component) {
    clear();
    const uint32_t count = static_cast<uint32_t>(scope.size());
    supportStart.assign(1, 0);
    insideStart.assign(1, 0);
    dependentStart.assign(count + 1, 0);
    for (uint32_t i = 0; i < count; ++i) {
        for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(scope[i])) {
            supportLiteral.push_back(s.literal);
            supportOwner.push_back(i);
            const GRULE &r = rules[s.rule];
            if (r.hasBody)
                for (const GLITERAL &l : r.body.positive()) {
                    uint32_t j = slot[l.atom];
                    if (j == NONE || (component && (*component)[j] != (*component)[i])) continue;
                    inside.push_back(j);
                    ++dependentStart[j + 1];
                }
            insideStart.push_back(static_cast<uint32_t>(inside.size()));
        }
        supportStart.push_back(static_cast<uint32_t>(supportLiteral.size()));
    }
    for (uint32_t j = 0; j < count; ++j) dependentStart[j + 1] += dependentStart[j];
    dependents.resize(inside.size());
    std::vector<uint32_t> fill(dependentStart.begin(), dependentStart.end() - 1);
    for (uint32_t k = 0; k < supportLiteral.size(); ++k)
        for (uint32_t p = insideStart[k]; p < insideStart[k + 1]; ++p) dependents[fill[inside[p]]++] = k;
}

void SUPPORT_GRAPH::clear() {
    supportStart.clear();
    supportOwner.clear();
    insideStart.clear();
    inside.clear();
    dependentStart.clear();
    dependents.clear();
    supportLiteral.clear();
}
