#include "solver/translation/program_nogoods.h"

#include <algorithm>

namespace {

MG_LITERAL literalOfGround(const GLITERAL &l) { return literalOf(static_cast<MG_VARIABLE>(l.atom), l.negated != 0); }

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
    supportStart.clear();
    supportItems.clear();
    bodyStart.clear();
    bodyLiterals.clear();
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
        uint32_t from = bodyStart[b + 1], to = bodyStart[b + 2];
        if (to - from == literals.size() && std::equal(literals.begin(), literals.end(), bodyLiterals.begin() + from))
            return bodyLiteral[b + 1];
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
    bodyLiterals.insert(bodyLiterals.end(), literals.begin(), literals.end());
    bodyStart.push_back(static_cast<uint32_t>(bodyLiterals.size()));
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
    trueVariable = core.addVariable();
    bodyStart.assign(2, 0);  // the true body has no literals
    bodyLiterals.clear();
    bodyLiteral.assign(1, truth());
    entryOfBody.assign(1, 0);
    bodyHash.clear();
    std::fill(table.begin(), table.end(), 0);
    ok = core.addNogood({negativeLiteral(trueVariable)}) && ok;

    // Per head occurrence: the atom, the rule and the literal of the support; sorted by atom below.
    struct OCCURRENCE {
        MG_VARIABLE atom;
        SUPPORT support;
    };
    std::vector<OCCURRENCE> occurrences;
    std::vector<MG_LITERAL> literals;
    // An atom with one rule, of one head atom, and no positive loop through it holds exactly when
    // that rule's body does: its variable stands for the body.
    std::vector<uint8_t> ownsBody(atoms, 0);
    bodyOwner.assign(atoms, 0);
    if (components) {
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
    }
    ruleBody.resize(rules.size());
    for (uint32_t r = 0; r < rules.size(); ++r) {
        const GRULE &rule = rules[r];
        literals.clear();
        if (rule.hasBody)
            for (const GLITERAL &l : rule.body.literals) literals.push_back(literalOfGround(l));
        MG_LITERAL owner = NO_OWNER;
        if (rule.head.size() == 1 && ownsBody[rule.head[0]])
            owner = positiveLiteral(static_cast<MG_VARIABLE>(rule.head[0]));
        MG_LITERAL body = bodyFor(core, literals, ok, owner);
        ruleBody[r] = body;
        nogood.clear();
        nogood.push_back(body);
        for (GATOM_ID h : rule.head) nogood.push_back(negativeLiteral(static_cast<MG_VARIABLE>(h)));
        ok = core.addNogood(nogood) && ok;
        if (rule.head.size() == 1) {
            occurrences.push_back({static_cast<MG_VARIABLE>(rule.head[0]), {r, body}});
            continue;
        }
        const size_t k = rule.head.size();
        if (k <= DIRECT_SUPPORT_MOST_HEAD) {
            for (GATOM_ID h : rule.head) {
                literals.clear();
                if (body != truth()) literals.push_back(body);
                for (GATOM_ID other : rule.head)
                    if (other != h) literals.push_back(negativeLiteral(static_cast<MG_VARIABLE>(other)));
                occurrences.push_back({static_cast<MG_VARIABLE>(h), {r, bodyFor(core, literals, ok)}});
            }
            continue;
        }
        // A long head: "no head atom before the i-th is true" and "none after it" as chains of
        // bodies of two literals, so that the supports take room linear in the head.
        std::vector<MG_LITERAL> noneBefore(k + 1, truth()), noneAfter(k + 1, truth());
        for (size_t i = 0; i < k; ++i) noneBefore[i + 1] = conjunction(core, noneBefore[i], negativeLiteral(static_cast<MG_VARIABLE>(rule.head[i])), ok);
        for (size_t i = k; i-- > 0;) noneAfter[i] = conjunction(core, noneAfter[i + 1], negativeLiteral(static_cast<MG_VARIABLE>(rule.head[i])), ok);
        for (size_t i = 0; i < k; ++i) {
            literals.clear();
            for (MG_LITERAL l : {body, noneBefore[i], noneAfter[i + 1]})
                if (l != truth()) literals.push_back(l);
            occurrences.push_back({static_cast<MG_VARIABLE>(rule.head[i]), {r, bodyFor(core, literals, ok)}});
        }
    }
    weakBody.resize(weakConstraints.size());
    for (uint32_t w = 0; w < weakConstraints.size(); ++w) {
        literals.clear();
        for (const GLITERAL &l : weakConstraints[w].body.literals) literals.push_back(literalOfGround(l));
        weakBody[w] = bodyFor(core, literals, ok);
    }
    for (const GCONSTRAINT &c : constraints) {
        literals.clear();
        for (const GLITERAL &l : c.body.literals) literals.push_back(literalOfGround(l));
        ok = core.addNogood(literals) && ok;
    }

    // The supports of each atom, in rule order, and the nogood that needs one of them.
    supportStart.assign(size_t(atoms) + 1, 0);
    for (const OCCURRENCE &o : occurrences) ++supportStart[o.atom + 1];
    for (uint32_t i = 0; i < atoms; ++i) supportStart[i + 1] += supportStart[i];
    supportItems.resize(occurrences.size());
    {
        std::vector<uint32_t> fill(supportStart.begin(), supportStart.end() - 1);
        for (const OCCURRENCE &o : occurrences) supportItems[fill[o.atom]++] = o.support;
    }
    occurrences.clear();
    std::vector<uint8_t> elsewhere(atoms, 0);
    for (GATOM_ID a : decidedElsewhere) elsewhere[a] = 1;
    for (MG_VARIABLE atom = 0; atom < atoms; ++atom) {
        if (elsewhere[atom]) continue;
        nogood.clear();
        nogood.push_back(positiveLiteral(atom));
        for (const SUPPORT &s : supportsOf(atom)) nogood.push_back(complementOf(s.literal));
        ok = core.addNogood(nogood) && ok;
    }
    return ok;
}
