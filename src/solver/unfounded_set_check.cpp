// The unfounded-set check: founding the atoms of a cyclic head-cycle-free component through
// source rules, completely or where a source was lost, and the atoms left unfounded made false.
#include "solver/unfounded_set_check.h"

#include "solver/model_generator.h"

void UNFOUNDED_SET_CHECK::activate(GROUND_DEPGRAPH &g, uint32_t atoms) {
    graph = &g;
    for (uint32_t c = 0; c < g.componentCount(); ++c) {
        if (!g.cyclic(c) || g.isDisjunctive(c)) continue;
        if (!isActive) {
            componentQueue.allocate(g.componentCount());
            supportMarks.assign(atoms, TRUTH_UNDEFINED);
            isActive = true;
        }
        componentQueue.push(c);
    }
}

void UNFOUNDED_SET_CHECK::startRun(uint32_t atoms, uint32_t rules) {
    if (!isActive) return;
    sourceRule.assign(atoms, 0);
    sourceFlags.assign(atoms, 0);
    suspectSources.clear();
    sourcesKnown.assign(components.count(), 0);
    waitingRule.assign(rules, WAITING_RULE{0, 0});
    for (uint32_t c = 0; c < components.count(); ++c) queueComponent(static_cast<int32_t>(c));
}

void UNFOUNDED_SET_CHECK::setSource(GATOM_ID atom, uint32_t r) {
    uint32_t s = r == NO_RULE ? 0 : r + 1;
    if (sourceRule[atom] == s) return;
    mg.trailSupport(&sourceRule[atom]);
    sourceRule[atom] = s;
}

inline bool UNFOUNDED_SET_CHECK::hasTrueHeadOutside(const TRUTH_ASSIGNMENT &a, uint32_t r, uint32_t component) const {
    const RULE_STATE &s = mg.stateOfRule(r);
    if (!(s.satisfied & SATISFIED_BY_HEAD) && s.mustBeTrueHead == 0) return false;
    for (GATOM_ID h : mg.ruleAt(r).head) {
        if (components.ofAtom[h] == static_cast<int32_t>(component)) continue;
        TRUTH_VALUE v = a[h];
        if (v == TRUTH_MUST_BE_TRUE || isTrueValue(v)) return true;
    }
    return false;
}

bool UNFOUNDED_SET_CHECK::sourceUsable(const TRUTH_ASSIGNMENT &a, uint32_t r, uint32_t component) const {
    if (r == NO_RULE || (mg.stateOfRule(r).satisfied & SATISFIED_BY_BODY) || hasTrueHeadOutside(a, r, component))
        return false;
    if (mg.ruleAt(r).hasBody) {
        const int32_t c = static_cast<int32_t>(component);
        for (const GLITERAL &l : mg.ruleAt(r).body.positive())
            if (components.ofAtom[l.atom] == c && a[l.atom] == TRUTH_FALSE) return false;
    }
    return true;
}

void UNFOUNDED_SET_CHECK::dropPendingChecks() {
    componentQueue.clear();
    for (GATOM_ID atom : suspectSources) sourceFlags[atom] = 0;
    suspectSources.clear();
}

int UNFOUNDED_SET_CHECK::recheckLostSources(TRUTH_ASSIGNMENT &a, uint32_t component) {
    const int32_t c = static_cast<int32_t>(component);
    // The suspects of this component whose source rule is no longer usable; the others wait for
    // the checks of their own components.
    lostSources.clear();
    size_t kept = 0;
    for (GATOM_ID atom : suspectSources) {
        if (components.ofAtom[atom] != c) {
            suspectSources[kept++] = atom;
            continue;
        }
        sourceFlags[atom] &= static_cast<uint8_t>(~SOURCE_SUSPECT);
        if (a[atom] == TRUTH_FALSE || (sourceFlags[atom] & SOURCE_LOST) ||
            sourceUsable(a, sourceOf(atom), component))
            continue;
        sourceFlags[atom] |= SOURCE_LOST;
        lostSources.push_back(atom);
    }
    suspectSources.resize(kept);
    if (lostSources.empty()) return 1;
    // Then the atoms founded through a lost one.
    for (size_t i = 0; i < lostSources.size(); ++i) {
        GATOM_ID atom = lostSources[i];
        for (uint32_t r : mg.positiveBodyLists().insideComponent(atom)) {
            for (GATOM_ID h : mg.ruleAt(r).head) {
                if (components.ofAtom[h] != c) continue;
                if (a[h] != TRUTH_FALSE && !(sourceFlags[h] & SOURCE_LOST) && sourceOf(h) == r) {
                    sourceFlags[h] |= SOURCE_LOST;
                    lostSources.push_back(h);
                }
                break;
            }
        }
    }
    // Every other atom that is not false is still founded: look for new sources of the lost
    // ones, as the complete check does.
    for (GATOM_ID atom : lostSources) {
        setSource(atom, NO_RULE);
        bool found = false;
        for (uint32_t r : mg.headLists().of(atom)) {
            if (found || (mg.stateOfRule(r).satisfied & SATISFIED_BY_BODY) || hasTrueHeadOutside(a, r, component)) {
                waitingRule[r].waits = 0;
                continue;
            }
            int32_t inside = 0;
            if (mg.ruleAt(r).hasBody)
                for (const GLITERAL &l : mg.ruleAt(r).body.positive())
                    if (components.ofAtom[l.atom] == c && (a[l.atom] == TRUTH_FALSE || (sourceFlags[l.atom] & SOURCE_LOST)))
                        ++inside;
            waitingRule[r].unfoundedInside = inside;
            if (inside) {
                waitingRule[r].waits = 1;
            } else {
                sourceFlags[atom] &= static_cast<uint8_t>(~SOURCE_LOST);
                supportQueue.push(TRUTH_TRUE, atom);
                setSource(atom, r);
                found = true;
                waitingRule[r].waits = 0;
            }
        }
    }
    // Support spreads from the newly founded atoms to the lost ones, as in the complete check;
    // rules left waiting by earlier checks only reach atoms that are founded already.
    spreadSupport(component, true);
    // What is still lost is unfounded: the component's marks name the set, as after a complete
    // check, for the loop nogood that makes its atoms false.
    bool unfounded = false;
    for (GATOM_ID atom : lostSources) {
        if (sourceFlags[atom] & SOURCE_LOST) unfounded = true;
    }
    if (unfounded)
        for (uint32_t atomNumber : graph->components[component]) {
            GATOM_ID atom = static_cast<GATOM_ID>(atomNumber);
            supportMarks[atom] = a[atom] == TRUTH_FALSE            ? TRUTH_FALSE
                                        : sourceFlags[atom] & SOURCE_LOST ? TRUTH_UNDEFINED
                                                                          : TRUTH_TRUE;
        }
    for (GATOM_ID atom : lostSources) sourceFlags[atom] &= static_cast<uint8_t>(~SOURCE_LOST);
    return unfounded ? falsifyUnfounded(a, component) : 1;
}

int UNFOUNDED_SET_CHECK::checkComponent(TRUTH_ASSIGNMENT &a, uint32_t component) {
    if (!components.hasAggregate[component] && sourcesKnown[component]) return recheckLostSources(a, component);
    // The complete check founds every atom anew: the suspects of the component are settled.
    size_t kept = 0;
    for (GATOM_ID atom : suspectSources) {
        if (components.ofAtom[atom] == static_cast<int32_t>(component))
            sourceFlags[atom] = 0;
        else
            suspectSources[kept++] = atom;
    }
    suspectSources.resize(kept);
    // Sources set at the root are never undone; above it a backtrack could leave atoms without
    // the sources that later rechecks rely on.
    if (mg.currentLevel() == 0) sourcesKnown[component] = 1;
    const std::vector<uint32_t> &atoms = graph->components[component];
    const int32_t c = static_cast<int32_t>(component);
    bool allFalse = true;
    for (uint32_t atomNumber : atoms) {
        GATOM_ID atom = static_cast<GATOM_ID>(atomNumber);
        setSource(atom, NO_RULE);
        bool isFalse = a[atom] == TRUTH_FALSE;
        supportMarks[atom] = isFalse ? TRUTH_FALSE : TRUTH_UNDEFINED;
        if (!isFalse) allFalse = false;
        bool found = false;
        for (uint32_t r : mg.headLists().of(atom)) {
            if (isFalse || found || (mg.stateOfRule(r).satisfied & SATISFIED_BY_BODY) ||
                hasTrueHeadOutside(a, r, component)) {
                waitingRule[r].waits = 0;
                continue;
            }
            int32_t inside = 0;
            if (mg.ruleAt(r).hasBody)
                for (const GLITERAL &l : mg.ruleAt(r).body.positive())
                    if (components.ofAtom[l.atom] == c && !aggregateAtom[l.atom]) ++inside;
            waitingRule[r].unfoundedInside = inside;
            if (inside) {
                waitingRule[r].waits = 1;
            } else {
                supportMarks[atom] = TRUTH_TRUE;
                supportQueue.push(TRUTH_TRUE, atom);
                setSource(atom, r);
                found = true;
                waitingRule[r].waits = 0;
            }
        }
    }
    if (allFalse) return 1;
    spreadSupport(component, false);
    return falsifyUnfounded(a, component);
}

// Support spreads from the founded atoms in the queue along the inside positive bodies: a waiting
// rule whose last unfounded inside atom is founded founds its head atom in the component, unless
// that one is founded already (its mark, or under `lostOnly` its lost flag, tells).
void UNFOUNDED_SET_CHECK::spreadSupport(uint32_t component, bool lostOnly) {
    const int32_t c = static_cast<int32_t>(component);
    while (!supportQueue.empty()) {
        GATOM_ID atom = supportQueue.pop().atom;
        for (uint32_t r : mg.positiveBodyLists().insideComponent(atom)) {
            if (!waitingRule[r].waits) continue;
            if (waitingRule[r].unfoundedInside-- != 1) continue;
            for (GATOM_ID h : mg.ruleAt(r).head) {
                if (components.ofAtom[h] != c) continue;
                bool unfounded = lostOnly ? (sourceFlags[h] & SOURCE_LOST) != 0 : supportMarks[h] == TRUTH_UNDEFINED;
                if (unfounded) {
                    if (lostOnly)
                        sourceFlags[h] &= static_cast<uint8_t>(~SOURCE_LOST);
                    else
                        supportMarks[h] = TRUTH_TRUE;
                    setSource(h, r);
                    supportQueue.push(TRUTH_TRUE, h);
                }
                break;
            }
        }
    }
}

// The atoms left unfounded become false, each by the loop nogood of the set; one that is true is
// a contradiction. The nogood is built once, when the set asks for something.
int UNFOUNDED_SET_CHECK::falsifyUnfounded(TRUTH_ASSIGNMENT &a, uint32_t component) {
    uint32_t loop = MODEL_GENERATOR::NO_RECORD;
    bool built = false;
    for (uint32_t atomNumber : graph->components[component]) {
        GATOM_ID atom = static_cast<GATOM_ID>(atomNumber);
        if (supportMarks[atom] != TRUTH_UNDEFINED || aggregateAtom[atom]) continue;
        TRUTH_VALUE v = a[atom];
        if (v == TRUTH_FALSE) continue;
        if (!built && mg.currentLevel() > 0) loop = mg.addComponentLoop(a, component);
        built = true;
        bool recorded = loop != MODEL_GENERATOR::NO_RECORD;
        if (v != TRUTH_UNDEFINED) return recorded ? mg.fail(CONFLICT_RECORD, loop, atom) : mg.fail(CONFLICT_CHOICES, 0, 0);
        mg.setFalse(a, atom, recorded ? MG_WHY{REASON_RECORD, loop} : MG_WHY{REASON_CHOICES, 0});
    }
    return 1;
}
