/*
 * Keeps each ground body with its positive literals before its negated ones and firstNegative at
 * the boundary. add, append and erase maintain this by inserting positives at the boundary and
 * negatives at the end. Each constructor that takes a body from outside rescans it instead.
 * copyRules reads a finished rule list to find the atoms defined by a single copying rule.
 */
#include "grounding/ground_program.h"

void resetGroundAtomTable() { groundAtomTable.clear(); }

void GBODY::recomputeFirstNegative() {
    uint32_t i = 0;
    while (i < literals.size() && !literals[i].negated) i++;
    firstNegative = i;
}

void GBODY::add(GLITERAL literal) {
    // Only the literal's own section is searched for a duplicate, since a positive and a negated
    // literal never compare equal.
    uint32_t from = literal.negated ? firstNegative : 0;
    uint32_t to = literal.negated ? size() : firstNegative;
    for (uint32_t i = from; i < to; i++)
        if (literals[i] == literal) return;
    append(literal);
}

void GBODY::append(GLITERAL literal) {
    if (literal.negated) {
        literals.push_back(literal);
    } else {
        // Inserting at the boundary shifts the negated literals right: with [p, not q] and
        // firstNegative 1, adding r gives [p, r, not q] and firstNegative 2.
        literals.insert(literals.begin() + firstNegative, literal);
        firstNegative++;
    }
}

void GBODY::erase(uint32_t position) {
    if (position >= literals.size()) return;
    if (!literals[position].negated) firstNegative--;
    literals.erase(literals.begin() + position);
}

GRULE::GRULE(const std::vector<GATOM_ID> *h, const GBODY *b) {
    if (h) head = GATOM_LIST(*h);
    if (b) {
        body = *b;
        body.recomputeFirstNegative();
        hasBody = true;
    }
}

GRULE::GRULE(GATOM_LIST &&h, GBODY &&b, bool withBody)
    : head(std::move(h)), body(std::move(b)), hasBody(withBody) {
    body.recomputeFirstNegative();
}

GCONSTRAINT::GCONSTRAINT(const GCONSTRAINT &other) : body(other.body) {
    body.recomputeFirstNegative();
}

GCONSTRAINT &GCONSTRAINT::operator=(const GCONSTRAINT &other) {
    if (this == &other) return *this;
    body = other.body;
    body.recomputeFirstNegative();
    return *this;
}

std::vector<uint32_t> copyRules(const std::vector<GRULE> &rules, uint32_t atoms) {
    // Marks an atom heading two or more rules: atom 3 heading rules 0 and 4 gets 0, then
    // SEVERAL_RULES, then NOT_A_COPY in the second pass.
    constexpr uint32_t SEVERAL_RULES = NOT_A_COPY - 1;
    std::vector<uint32_t> only(atoms, NOT_A_COPY);
    for (uint32_t r = 0; r < rules.size(); ++r)
        for (GATOM_ID h : rules[r].head)
            if (h >= 0 && static_cast<uint32_t>(h) < atoms) only[h] = only[h] == NOT_A_COPY ? r : SEVERAL_RULES;
    for (uint32_t e = 0; e < atoms; ++e) {
        if (only[e] == NOT_A_COPY) continue;
        if (only[e] == SEVERAL_RULES) {
            only[e] = NOT_A_COPY;
            continue;
        }
        const GRULE &rule = rules[only[e]];
        // With size 1, firstNegative 1 means the one literal is positive; a rule whose body atom
        // is its own head is refused.
        if (rule.head.size() != 1 || !rule.hasBody || rule.body.size() != 1 || rule.body.firstNegative != 1 ||
            rule.body.literals[0].atom == static_cast<GATOM_ID>(e))
            only[e] = NOT_A_COPY;
    }
    return only;
}
