#include "solver/translation/program_nogoods.h"

#include <algorithm>

namespace {

// `out` becomes the body's literals as the core's.
inline void literalsOfGround(const GBODY &body, std::vector<MG_LITERAL> &out) {
    out.resize(body.literals.size());
    MG_LITERAL *next = out.data();
    for (const GLITERAL &l : body.literals) *next++ = literalOf(static_cast<MG_VARIABLE>(l.atom), l.negated != 0);
}

uint64_t hashOf(const MG_LITERAL *begin, const MG_LITERAL *end) {
    uint64_t h = 1469598103934665603ull;
    for (const MG_LITERAL *p = begin; p != end; ++p) {
        h ^= *p;
        h *= 1099511628211ull;
    }
    return h ^ (h >> 29);
}

}  // namespace

void PROGRAM_NOGOODS::release() {
    ruleBody.clear();
    weakBody.clear();
    supports.reset();
    bodies.reset();
    bodyLiteral.clear();
    entryOfBody.clear();
    bodyOwner.clear();
    bodyHash.clear();
}

void PROGRAM_NOGOODS::growTable() {
    std::vector<uint32_t> old;
    old.swap(table);
    table.assign(old.empty() ? 1024 : old.size() * 2, 0);
    size_t mask = table.size() - 1;
    for (uint32_t entry : old) {
        if (!entry) continue;
        size_t i = bodyHash[entry - 1] & mask;
        while (table[i]) i = (i + 1) & mask;
        table[i] = entry;
    }
}

// The literal that stands for the conjunction of `literals` (which it sorts): the true literal
// for none, the literal itself for one, the false literal for a literal with its complement, and
// otherwise the body variable of those literals, made with its nogoods the first time. A body met
// for the first time may be given an `owner`: an atom that holds exactly when the body does,
// whose variable then stands for the body.
MG_LITERAL PROGRAM_NOGOODS::bodyFor(SEARCH_CORE &core, std::vector<MG_LITERAL> &literals, bool &ok, MG_LITERAL owner) {
    std::sort(literals.begin(), literals.end());
    literals.erase(std::unique(literals.begin(), literals.end()), literals.end());
    for (size_t i = 0; i + 1 < literals.size(); ++i)
        if (literals[i + 1] == complementOf(literals[i])) return complementOf(truth());
    if (literals.empty()) return truth();
    if (literals.size() == 1) return literals[0];
    uint64_t h = hashOf(literals.data(), literals.data() + literals.size());
    if ((bodyHash.size() + 1) * 2 > table.size()) growTable();
    size_t mask = table.size() - 1;
    size_t i = h & mask;
    for (; table[i]; i = (i + 1) & mask) {
        uint32_t b = table[i] - 1;
        if (bodyHash[b] != h) continue;
        std::span<const MG_LITERAL> known = bodies[b + 1];
        if (std::equal(literals.begin(), literals.end(), known.begin(), known.end())) return bodyLiteral[b + 1];
    }
    MG_LITERAL bl = owner;
    if (owner == NO_OWNER) {
        bl = positiveLiteral(core.addVariable());
        entryOfBody.push_back(static_cast<uint32_t>(bodyLiteral.size()));
    } else {
        bodyOwner[variableOf(owner)] = 1;
    }
    table[i] = static_cast<uint32_t>(bodyHash.size() + 1);
    bodyHash.push_back(h);
    bodyLiteral.push_back(bl);
    bodies.appendList(literals);
    for (MG_LITERAL l : literals) ok = core.addNogood({bl, complementOf(l)}) && ok;
    nogood.clear();
    nogood.push_back(complementOf(bl));
    nogood.insert(nogood.end(), literals.begin(), literals.end());
    ok = core.addNogood(nogood) && ok;
    return bl;
}

// The literal of the conjunction of two literals, either of which may be the true one.
MG_LITERAL PROGRAM_NOGOODS::conjunction(SEARCH_CORE &core, MG_LITERAL a, MG_LITERAL b, bool &ok) {
    if (a == truth()) return b;
    if (b == truth()) return a;
    std::vector<MG_LITERAL> pair = {a, b};
    return bodyFor(core, pair, ok);
}

bool PROGRAM_NOGOODS::build(SEARCH_CORE &core, const std::vector<GRULE> &rules,
                            const std::vector<GCONSTRAINT> &constraints,
                            const std::vector<GWEAKCONSTRAINT> &weakConstraints, uint32_t atoms,
                            const std::vector<GATOM_ID> &decidedElsewhere, const GROUND_COMPONENTS *components) {
    bool ok = true;
    startBodies(core, ok);
    const std::vector<uint8_t> ownsBody = atomsOwningBodies(rules, atoms, decidedElsewhere, components);
    bodyOwner.assign(atoms, 0);
    std::vector<HEAD_SUPPORT> headSupports;
    ruleBody.resize(rules.size());
    for (uint32_t r = 0; r < rules.size(); ++r) addRule(core, r, rules[r], ownsBody, headSupports, ok);
    weakBody.resize(weakConstraints.size());
    for (uint32_t w = 0; w < weakConstraints.size(); ++w) {
        literalsOfGround(weakConstraints[w].body, scratchLiterals);
        weakBody[w] = bodyFor(core, scratchLiterals, ok);
    }
    for (const GCONSTRAINT &c : constraints) {
        literalsOfGround(c.body, scratchLiterals);
        ok = core.addNogood(scratchLiterals) && ok;
    }
    addSupports(core, atoms, headSupports, decidedElsewhere, ok);
    return ok;
}

// The true variable, and the true body (no literals) that it stands for.
void PROGRAM_NOGOODS::startBodies(SEARCH_CORE &core, bool &ok) {
    trueVariable = core.addVariable();
    bodies.reset(1);
    bodyLiteral.assign(1, truth());
    entryOfBody.assign(1, 0);
    bodyHash.clear();
    std::fill(table.begin(), table.end(), 0);
    ok = core.addNogood({negativeLiteral(trueVariable)}) && ok;
}

// Per atom: whether its variable stands for its rule's body. An atom with one rule, of one head
// atom, and no positive loop through it holds exactly when that rule's body does; none without
// the components.
std::vector<uint8_t> PROGRAM_NOGOODS::atomsOwningBodies(const std::vector<GRULE> &rules, uint32_t atoms,
                                                        const std::vector<GATOM_ID> &decidedElsewhere,
                                                        const GROUND_COMPONENTS *components) {
    std::vector<uint8_t> ownsBody(atoms, 0);
    if (!components) return ownsBody;
    std::vector<uint32_t> heads(atoms, 0);
    for (const GRULE &rule : rules)
        for (GATOM_ID h : rule.head) ++heads[h];
    for (const GRULE &rule : rules) {
        if (rule.head.size() != 1) continue;
        GATOM_ID h = rule.head[0];
        int32_t c = size_t(h) < components->ofAtom.size() ? components->ofAtom[size_t(h)] : -1;
        ownsBody[h] = heads[h] == 1 && (c < 0 || components->kind[c] == GROUND_COMPONENTS::ACYCLIC);
    }
    for (GATOM_ID a : decidedElsewhere) ownsBody[a] = 0;
    return ownsBody;
}

// Rule r's body, the nogood that needs one of its head atoms when the body holds, and the support
// it gives each head atom.
[[gnu::always_inline]] inline void PROGRAM_NOGOODS::addRule(SEARCH_CORE &core, uint32_t r, const GRULE &rule, const std::vector<uint8_t> &ownsBody,
                              std::vector<HEAD_SUPPORT> &headSupports, bool &ok) {
    scratchLiterals.clear();
    if (rule.hasBody) literalsOfGround(rule.body, scratchLiterals);
    MG_LITERAL owner = NO_OWNER;
    if (rule.head.size() == 1 && ownsBody[rule.head[0]]) owner = positiveLiteral(static_cast<MG_VARIABLE>(rule.head[0]));
    MG_LITERAL body = bodyFor(core, scratchLiterals, ok, owner);
    ruleBody[r] = body;
    nogood.clear();
    nogood.push_back(body);
    for (GATOM_ID h : rule.head) nogood.push_back(negativeLiteral(static_cast<MG_VARIABLE>(h)));
    ok = core.addNogood(nogood) && ok;
    if (rule.head.size() == 1) {
        headSupports.push_back({static_cast<MG_VARIABLE>(rule.head[0]), {r, body}});
    } else if (rule.head.size() <= DIRECT_SUPPORT_MOST_HEAD) {
        for (GATOM_ID h : rule.head) {
            scratchLiterals.clear();
            if (body != truth()) scratchLiterals.push_back(body);
            for (GATOM_ID other : rule.head)
                if (other != h) scratchLiterals.push_back(negativeLiteral(static_cast<MG_VARIABLE>(other)));
            headSupports.push_back({static_cast<MG_VARIABLE>(h), {r, bodyFor(core, scratchLiterals, ok)}});
        }
    } else {
        addChainedSupports(core, r, rule.head, body, headSupports, ok);
    }
}

// The supports of a long head: "no head atom before the i-th is true" and "none after it" as
// chains of bodies of two literals, so that the supports take room linear in the head.
void PROGRAM_NOGOODS::addChainedSupports(SEARCH_CORE &core, uint32_t r, const GATOM_LIST &head, MG_LITERAL body,
                                         std::vector<HEAD_SUPPORT> &headSupports, bool &ok) {
    const size_t k = head.size();
    auto notHead = [&](size_t i) { return negativeLiteral(static_cast<MG_VARIABLE>(head[i])); };
    std::vector<MG_LITERAL> noneBefore(k + 1, truth()), noneAfter(k + 1, truth());
    for (size_t i = 0; i < k; ++i) noneBefore[i + 1] = conjunction(core, noneBefore[i], notHead(i), ok);
    for (size_t i = k; i-- > 0;) noneAfter[i] = conjunction(core, noneAfter[i + 1], notHead(i), ok);
    for (size_t i = 0; i < k; ++i) {
        scratchLiterals.clear();
        for (MG_LITERAL l : {body, noneBefore[i], noneAfter[i + 1]})
            if (l != truth()) scratchLiterals.push_back(l);
        headSupports.push_back({static_cast<MG_VARIABLE>(head[i]), {r, bodyFor(core, scratchLiterals, ok)}});
    }
}

// The supports of each atom, in rule order, and the nogood that needs one of them (but for the
// atoms decided elsewhere).
void PROGRAM_NOGOODS::addSupports(SEARCH_CORE &core, uint32_t atoms, std::vector<HEAD_SUPPORT> &headSupports,
                                  const std::vector<GATOM_ID> &decidedElsewhere, bool &ok) {
    supports.assignGrouped(atoms, [&](auto emit) {
        for (const HEAD_SUPPORT &o : headSupports) emit(o.atom, o.support);
    });
    headSupports.clear();
    std::vector<uint8_t> elsewhere(atoms, 0);
    for (GATOM_ID a : decidedElsewhere) elsewhere[a] = 1;
    for (MG_VARIABLE atom = 0; atom < atoms; ++atom) {
        if (elsewhere[atom]) continue;
        nogood.clear();
        nogood.push_back(positiveLiteral(atom));
        for (const SUPPORT &s : supportsOf(atom)) nogood.push_back(complementOf(s.literal));
        ok = core.addNogood(nogood) && ok;
    }
}

