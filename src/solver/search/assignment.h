// The assignment of the search: a value byte per literal, a level, a place on the trail and a
// reason per variable, and the trail itself, which is also the propagation queue.
//
// A variable is free, true or false. Assigning a literal makes it true (its variable true for a
// positive literal, false for a negative one) and appends it to the trail; the literals of level
// d are trail[levelBegin(d) .. levelBegin(d + 1)). Propagation walks the trail from `head`, so
// every literal on the trail before `head` has had its consequences drawn. Undoing to a level pops
// the trail back to where the level above it began and frees those variables; nothing else is
// recorded per assignment. Each level, as it is opened, gets a stamp that no level opened before
// had: a variable keeps the stamp of its level (stampOf) for as long as it stays assigned, and
// gets another once it is freed and assigned again, so what is known of one assignment of a
// variable can be kept and told apart from a later one.
//
// A reason says why a literal holds: a decision (none: the search chose it, or flipped a choice
// whose branch is done), a binary nogood {other, complement} whose other literal is `data`, a
// ternary nogood whose other two literals the reason holds, a long nogood of the nogood store (`data` its reference), or a propagator (`kind` minus
// REASON_PROPAGATOR its number, `data` its own), which is asked for the literals when conflict
// analysis needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/search/literal.h"

enum : uint8_t { VALUE_FREE = 0, VALUE_TRUE = 1, VALUE_FALSE = 2 };

// A literal's value as the assignment stores it: the same codes in a type of its own. It is no
// character type, so that for the compiler a store of a value aliases no other object, and the
// hot loops of propagation keep the trail's and the lists' addresses in registers.
enum class LITERAL_VALUE : uint8_t { FREE = VALUE_FREE, TRUE = VALUE_TRUE, FALSE = VALUE_FALSE };

// The value that a literal gives its variable when it holds.
inline uint8_t valueGivenBy(MG_LITERAL l) { return isNegative(l) ? VALUE_FALSE : VALUE_TRUE; }

enum : uint32_t {
    REASON_DECISION = 0,
    REASON_BINARY = 1,
    REASON_NOGOOD = 2,
    REASON_PROPAGATOR = 3,  // and up: the propagator numbered kind - REASON_PROPAGATOR
    // With this bit the reason is a ternary nogood: its other two literals are the kind's lower
    // bits and `data`.
    REASON_TERNARY = 0x80000000u,
};

struct REASON {
    uint32_t kind = REASON_DECISION;
    uint32_t data = 0;
};

class ASSIGNMENT {
public:
    // `variables` free variables, level 0, an empty trail.
    void reset(uint32_t variables);
    // One more free variable, numbered after the others.
    MG_VARIABLE addVariable();
    uint32_t variableCount() const { return static_cast<uint32_t>(data.size()); }

    uint8_t valueOf(MG_VARIABLE v) const { return static_cast<uint8_t>(value[positiveLiteral(v)]); }
    bool isFree(MG_VARIABLE v) const { return value[positiveLiteral(v)] == LITERAL_VALUE::FREE; }
    bool isTrue(MG_LITERAL l) const { return value[l] == LITERAL_VALUE::TRUE; }
    bool isFalse(MG_LITERAL l) const { return value[l] == LITERAL_VALUE::FALSE; }
    // The value bytes by literal, for a hot loop that keeps the array's address in a register:
    // valid until a variable is added.
    const LITERAL_VALUE *values() const { return value.data(); }
    // The literal of the variable that holds; the variable must not be free.
    MG_LITERAL holdingLiteral(MG_VARIABLE v) const {
        return literalOf(v, value[positiveLiteral(v)] == LITERAL_VALUE::FALSE);
    }
    uint32_t levelOf(MG_VARIABLE v) const { return data[v].level; }
    // The stamp of the level of the assigned variable v (0 at level 0).
    uint64_t stampOf(MG_VARIABLE v) const {
        uint32_t l = data[v].level;
        return l == 0 ? 0 : levelStamp[l - 1];
    }
    uint32_t positionOf(MG_VARIABLE v) const { return data[v].position; }
    const REASON &reasonOf(MG_VARIABLE v) const { return data[v].reason; }
    // Whether the literal holds and came before the trail position `before`.
    bool trueBefore(MG_LITERAL l, uint32_t before) const {
        return isTrue(l) && data[variableOf(l)].position < before;
    }

    uint32_t decisionLevel() const { return level; }
    // Where a level begins on the trail (level 0 at 0); one past the last level: the trail's end.
    uint32_t levelBegin(uint32_t d) const {
        return d == 0 ? 0 : d <= levelStart.size() ? levelStart[d - 1] : static_cast<uint32_t>(trail.size());
    }
    const std::vector<MG_LITERAL> &literals() const { return trail; }
    uint32_t trailSize() const { return static_cast<uint32_t>(trail.size()); }
    MG_LITERAL trailAt(uint32_t i) const { return trail[i]; }
    bool complete() const { return trail.size() == data.size(); }
    // Writes into `values` (a byte per variable) the value of each variable assigned before the
    // trail position `end`; the others keep theirs.
    void copyValues(std::vector<uint8_t> &values, uint32_t end) const {
        for (uint32_t i = 0; i < end; ++i) values[variableOf(trail[i])] = valueGivenBy(trail[i]);
    }

    // The literal becomes true at the current level; its variable must be free.
    void assign(MG_LITERAL l, REASON why) {
        MG_VARIABLE v = variableOf(l);
        value[l] = LITERAL_VALUE::TRUE;
        value[complementOf(l)] = LITERAL_VALUE::FALSE;
        data[v] = {level, static_cast<uint32_t>(trail.size()), why};
        trail.push_back(l);
    }
    // The reference of a reason moved (the nogood store compacted its arena).
    void moveReason(MG_VARIABLE v, uint32_t ref) { data[v].reason.data = ref; }
    // A new level begins at the end of the trail.
    void newLevel() {
        levelStart.push_back(static_cast<uint32_t>(trail.size()));
        levelStamp.push_back(++stamps);
        ++level;
    }
    // Frees every variable assigned above level `d`; `head` is moved back to the trail's new end
    // when it was beyond it.
    void undoTo(uint32_t d) {
        if (d >= decisionLevel()) return;
        uint32_t end = levelStart[d];
        for (uint32_t i = static_cast<uint32_t>(trail.size()); i-- > end;) {
            MG_LITERAL l = trail[i];
            value[l] = value[complementOf(l)] = LITERAL_VALUE::FREE;
        }
        trail.resize(end);
        levelStart.resize(d);
        levelStamp.resize(d);
        level = d;
        if (head > end) head = end;
    }

    // The next trail entry whose consequences propagation has not drawn yet.
    uint32_t head = 0;

private:
    // What an assignment records beside the value, side by side: assigning writes one place,
    // and analysis reads a literal's level and reason together.
    struct VARIABLE_DATA {
        uint32_t level;
        uint32_t position;
        REASON reason;
    };
    // Per literal: true, false or free, so that a literal's value is one read.
    std::vector<LITERAL_VALUE> value;
    std::vector<VARIABLE_DATA> data;
    std::vector<MG_LITERAL> trail;
    std::vector<uint32_t> levelStart;  // levelStart[d - 1]: where level d begins
    std::vector<uint64_t> levelStamp;  // levelStamp[d - 1]: level d's stamp
    uint64_t stamps = 0;               // the levels opened so far, over every run: the last stamp
    uint32_t level = 0;                // the decision level: levelStart's size, read at every assignment
};

inline void ASSIGNMENT::reset(uint32_t variables) {
    value.assign(std::size_t(2) * variables, LITERAL_VALUE::FREE);
    data.assign(variables, VARIABLE_DATA{0, 0, REASON()});
    trail.clear();
    trail.reserve(variables);
    levelStart.clear();
    levelStamp.clear();
    level = 0;
    head = 0;
}

inline MG_VARIABLE ASSIGNMENT::addVariable() {
    value.push_back(LITERAL_VALUE::FREE);
    value.push_back(LITERAL_VALUE::FREE);
    data.push_back(VARIABLE_DATA{0, 0, REASON()});
    return static_cast<MG_VARIABLE>(data.size() - 1);
}
