// What a statement does with each complete match of its body. The body matcher calls `matched`
// once per complete match, the substitution holding the match's bindings; the statement makes its
// instance (the instance maker) or, in a test, records the bindings. A report that answers false
// ends the matching of the statement: grounding cannot go on (a constraint violated in every
// answer set, a value the program cannot use).
#pragma once

#include <cstdint>
#include <span>

// The kinds of statement whose bodies are matched.
enum STATEMENT_KIND : uint32_t {
    STATEMENT_RULE = 0,
    STATEMENT_CONSTRAINT = 1,
    STATEMENT_WEAK_CONSTRAINT = 2,
};

class MATCH_REPORT {
public:
    // `matchedRows`, by literal index of the body: the atom-store row of the atom each positive
    // literal matched (ATOM_STORE::NONE for the others), so that the instance's body is read from
    // the matches instead of instantiated again.
    virtual bool matched(std::span<const uint32_t> matchedRows) = 0;

protected:
    ~MATCH_REPORT() = default;
};
