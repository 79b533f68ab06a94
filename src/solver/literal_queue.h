// A first-in first-out queue of {new truth value, atom}: the model generator's propagation queue,
// the literals that failed look-aheads force, and the founded atoms of an unfounded-set check.
#ifndef QUARN_SOLVER_LITERAL_QUEUE_H
#define QUARN_SOLVER_LITERAL_QUEUE_H

#include <cstddef>
#include <vector>

#include "core/gatom_table.h"
#include "solver/truth_assignment.h"

struct LITERAL_QUEUE_ENTRY {
    TRUTH_VALUE kind;
    GATOM_ID atom;
};

class LITERAL_QUEUE {
public:
    bool empty() const { return head == entries.size(); }
    void push(TRUTH_VALUE kind, GATOM_ID atom) { entries.push_back({kind, atom}); }
    LITERAL_QUEUE_ENTRY pop() {
        LITERAL_QUEUE_ENTRY e = entries[head++];
        if (head == entries.size()) clear();
        return e;
    }
    void clear() {
        entries.clear();
        head = 0;
    }

private:
    std::vector<LITERAL_QUEUE_ENTRY> entries;  // the buffer is kept: no allocation once grown
    size_t head = 0;
};

#endif
