// The unfounded-set check, a part of the model generator: in the cyclic head-cycle-free
// components of the ground graph, atoms that only support each other in a positive loop are found
// and made false, component by component.
//
// The model generator owns one UNFOUNDED_SET_CHECK over a graph that has such components; it
// stays inactive otherwise, and then allocates nothing. Propagation queues the component of an
// atom whose support may have changed (`queueComponentOf`) and marks the atoms whose source rule
// may have become unusable (`sourceMayBeLost`); once the literal queue is drained, the generator
// runs the queued checks (`checkQueued`). A check founds the atoms of a component through source
// rules: one that has none is unfounded, made false by the loop nogood of its set (which the
// generator records through `addComponentLoop`, reading the set through `inUnfoundedSet`), or a
// contradiction when it is true.
//
// Per atom of a cyclic head-cycle-free component the check keeps the rule through which its last
// check founded it (its source). Checks set them in the order they found the atoms, so they never
// form a cycle; an atom keeps its source while the rule stays usable (body not false, no head
// outside the component true, no positive body atom inside the component false) and its inside
// body atoms keep theirs. Sources change on the generator's support trail (`trailSupport`): an
// atom that becomes false keeps a source that later checks no longer look at, so backtracking
// must restore theirs too. A component whose sources are known is rechecked only where a suspect
// atom's source was lost.
//
// What the check reads of the generator: the ground rules, the head and positive-body occurrence
// lists, the rule counters (`stateOfRule`), the level; what it asks of it: an atom made false
// with a reason, a contradiction, a trailed change and the loop nogood of a set.
#ifndef QUARN_SOLVER_UNFOUNDED_SET_CHECK_H
#define QUARN_SOLVER_UNFOUNDED_SET_CHECK_H

#include <cstdint>
#include <vector>

#include "solver/ground_depgraph.h"
#include "solver/literal_queue.h"
#include "solver/truth_assignment.h"

class MODEL_GENERATOR;

// Component numbers waiting for an unfounded-set check; a component is never queued twice.
class COMPONENT_QUEUE {
public:
    std::vector<uint8_t> queued;
    uint32_t componentCount = 0;

    void allocate(uint32_t count) {
        componentCount = count;
        queued.assign(count, 0);
    }
    bool empty() const { return head == entries.size(); }
    void push(uint32_t c) {
        queued[c] = 1;
        entries.push_back(c);
    }
    uint32_t front() const { return entries[head]; }
    void popFront() {
        ++head;
        if (head == entries.size()) {
            entries.clear();
            head = 0;
        }
    }
    void clear() {
        for (uint32_t c : entries) queued[c] = 0;
        entries.clear();
        head = 0;
    }

private:
    std::vector<uint32_t> entries;
    size_t head = 0;
};

class UNFOUNDED_SET_CHECK {
public:
    UNFOUNDED_SET_CHECK(MODEL_GENERATOR &generator, const GROUND_COMPONENTS &components,
                        const std::vector<uint8_t> &aggregateAtom)
        : mg(generator), components(components), aggregateAtom(aggregateAtom) {}

    // The check is active over a graph with cyclic head-cycle-free components, from the
    // generator's construction on, with every such component queued for the first run.
    void activate(GROUND_DEPGRAPH &graph, uint32_t atoms);
    bool active() const { return isActive; }
    // A run over `atoms` atoms and `rules` rules: no source is known, and every cyclic
    // head-cycle-free component is queued (a later run finds the queue emptied by the clean-up of
    // the one before). Once the generator's components are built.
    void startRun(uint32_t atoms, uint32_t rules);

    // The atom's support may have changed: its component waits for a check.
    void queueComponentOf(GATOM_ID atom) { queueComponent(components.ofAtom[atom]); }
    // Rule r may have stopped being usable for the atom (satisfied by its body, or a true or
    // must-be-true head atom outside): when it is the atom's source, the atom is suspect.
    void sourceMayBeLost(uint32_t r, GATOM_ID atom) {
        if (sourceRule[atom] != r + 1) return;
        if (!(sourceFlags[atom] & SOURCE_SUSPECT)) {
            sourceFlags[atom] |= SOURCE_SUSPECT;
            suspectSources.push_back(atom);
        }
        queueComponent(components.ofAtom[atom]);
    }
    // Checks the queued components in order; 0 at a contradiction, which leaves them queued (the
    // caller drops them).
    int checkQueued(TRUTH_ASSIGNMENT &a) {
        while (!componentQueue.empty()) {
            uint32_t c = componentQueue.front();
            if (!checkComponent(a, c)) return 0;
            componentQueue.queued[c] = 0;
            componentQueue.popFront();
        }
        return 1;
    }
    // A backjump forgets the queued components; a contradiction, or the end of a run, also the
    // suspect atoms. A propagation that succeeds has checked them all, so a state the search
    // returns to has none pending.
    void clearQueue() { componentQueue.clear(); }
    void dropPendingChecks();

    // Whether the atom is in the unfounded set that the last check of component c left: inside
    // the component, no aggregate atom, and neither false nor founded.
    bool inUnfoundedSet(GATOM_ID atom, int32_t c) const {
        return components.ofAtom[atom] == c && !aggregateAtom[atom] && supportMarks[atom] == TRUTH_UNDEFINED;
    }
    const std::vector<uint32_t> &atomsOf(uint32_t component) const { return graph->components[component]; }

private:
    friend struct MODEL_GENERATOR_INSIGHT;

    static constexpr uint32_t NO_RULE = UINT32_MAX;
    enum : uint8_t { SOURCE_SUSPECT = 1, SOURCE_LOST = 2 };

    void queueComponent(int32_t component) {
        if (component < 0 || components.kind[component] != GROUND_COMPONENTS::CYCLIC_HCF) return;
        if (componentQueue.queued[component]) return;
        componentQueue.push(static_cast<uint32_t>(component));
    }
    uint32_t sourceOf(GATOM_ID atom) const {
        uint32_t s = sourceRule[atom];
        return s ? s - 1 : NO_RULE;
    }
    void setSource(GATOM_ID atom, uint32_t r);
    int checkComponent(TRUTH_ASSIGNMENT &a, uint32_t component);
    // The check of a component whose sources are known: only the suspect atoms whose source rule
    // is no longer usable, and the atoms founded through them, are founded anew.
    int recheckLostSources(TRUTH_ASSIGNMENT &a, uint32_t component);
    void spreadSupport(uint32_t component, bool lostOnly);
    int falsifyUnfounded(TRUTH_ASSIGNMENT &a, uint32_t component);
    bool hasTrueHeadOutside(const TRUTH_ASSIGNMENT &a, uint32_t r, uint32_t component) const;
    bool sourceUsable(const TRUTH_ASSIGNMENT &a, uint32_t r, uint32_t component) const;

    MODEL_GENERATOR &mg;
    const GROUND_COMPONENTS &components;
    const std::vector<uint8_t> &aggregateAtom;  // the aggregate propagation's: 1 for the atoms of aggregate predicates
    GROUND_DEPGRAPH *graph = nullptr;
    bool isActive = false;

    COMPONENT_QUEUE componentQueue;
    LITERAL_QUEUE supportQueue;  // the atoms founded and not yet followed into the bodies they occur in
    // Per atom: founded (TRUTH_TRUE), false, or not founded (TRUTH_UNDEFINED) by the last check of
    // its component.
    std::vector<TRUTH_VALUE> supportMarks;
    // Per atom its source rule as its index plus one (0 for none), and its suspect and lost flags.
    std::vector<uint32_t> sourceRule;
    std::vector<uint8_t> sourceFlags;
    // Per component: 1 once a complete check has set its source rules.
    std::vector<uint8_t> sourcesKnown;
    // Atoms whose source rule may have become unusable since their component's last check.
    std::vector<GATOM_ID> suspectSources;
    std::vector<GATOM_ID> lostSources;  // kept between checks: no allocation once grown
    // Per rule during a check: its positive body atoms inside the component not yet founded, and
    // whether it waits for them (its head atom is founded through it once none is left).
    struct WAITING_RULE {
        int32_t unfoundedInside;
        uint32_t waits;
    };
    std::vector<WAITING_RULE> waitingRule;
};

#endif
