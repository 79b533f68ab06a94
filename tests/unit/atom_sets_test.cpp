/*
 * Tests ATOM_SETS, a store that keeps one set of atoms per predicate index, and a few small
 * PROGRAM types around it. Inserting grows the per-predicate vector to the size of the shared
 * predicate table and reports duplicates; lookups, erasure and takeAll on a predicate past that
 * vector answer "nothing" without growing it. Reading a predicate's set yields its atoms in atom
 * order, whatever the order of insertion and erasure, and clear empties the sets and the list of
 * predicates in use but keeps the vector's length. The predicate table is shared by every test, so
 * each test names its predicates with a prefix of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/printer.h"
#include "core/program.h"

namespace {

TERM c(const char *name) { return makeConstantTerm(name); }
// Building an atom registers its predicate name in the shared table, so a name seen for the first
// time gets an index after every earlier one; the tests below rely on this to make "late"
// predicates.
ATOM atom(const char *predicate, std::vector<TERM> args) { return ATOM(predicate, args, PREDICATE_EDB); }

// The set as "p(a,b)" strings in iteration order; names only, no printer involved.
std::vector<std::string> listing(const ATOM_SETS &sets) {
    std::vector<std::string> out;
    for (const ATOM_SET &set : sets)
        for (ATOM_REF a : set) {
            std::string s = predicateTable.name(a.predicate);
            // Non-constant arguments print as "?" because the listing only needs names.
            for (TERM t : a.args()) s += std::string(" ") + (t.isConstant() ? constantName(t) : "?");
            out.push_back(s);
        }
    return out;
}

TEST(AtomSets, FactsKeepTheOrderOfInterningNotOfNames) {
    ATOM_SETS facts;
    facts.insert(atom("kas_p", {c("kas_b")}));
    facts.insert(atom("kas_p", {c("kas_a")}));
    facts.insert(atom("kas_q", {c("kas_c")}));
    facts.insert(atom("kas_p", {c("kas_b")}));
    // kas_b was interned before kas_a, so its atom comes first; the fourth insert repeats the
    // first and is not counted, leaving 3 atoms.
    EXPECT_EQ(listing(facts), (std::vector<std::string>{"kas_p kas_b", "kas_p kas_a", "kas_q kas_c"}));
    EXPECT_EQ(facts.atomCount(), 3u);
}

TEST(AtomSets, InsertGrowsToThePredicateTableAndReportsDuplicates) {
    ATOM_SETS sets;
    ATOM p = atom("kag_p", {c("kag_a")});
    EXPECT_EQ(sets.predicateCount(), 0u);
    EXPECT_TRUE(sets.insert(p));
    // The vector grows to the whole predicate table, not just up to kag_p's index.
    EXPECT_EQ(sets.predicateCount(), predicateTable.size());
    EXPECT_FALSE(sets.insert(p));
    EXPECT_TRUE(sets.contains(p));
    EXPECT_EQ(sets.atomsOf(p).size(), 1u);
}

TEST(AtomSets, PredicatesBeyondTheVectorHaveNoAtoms) {
    ATOM_SETS sets;
    EXPECT_FALSE(sets.contains(atom("kab_early", {})));
    sets.insert(atom("kab_p", {}));
    uint32_t before = sets.predicateCount();
    // This atom's predicate is registered after the insert above sized the vector, so its index is
    // at or past `before`.
    ATOM late = atom("kab_registered_later", {c("x")});
    // Reading a set that was never grown for the predicate answers "not contained".
    EXPECT_FALSE(sets.contains(late));
    EXPECT_FALSE(sets.containsChecked(late));
    EXPECT_TRUE(sets.atomsOf(late).empty());
    EXPECT_FALSE(sets.erase(late));
    EXPECT_EQ(sets.predicateCount(), before) << "lookups do not grow the vector";
}

TEST(AtomSets, IntegersInValueOrderAndClearKeepsTheLength) {
    ATOM_SETS sets;
    ATOM first = atom("kps_p", {makeIntegerTerm(500)});
    sets.insert(first);
    // Values 999 down to 0 are inserted; the insert of 500 repeats `first` and adds nothing, so
    // after erasing 3 there are 999 atoms.
    for (int i = 999; i >= 0; i--) sets.insert(atom("kps_p", {makeIntegerTerm(i)}));
    EXPECT_TRUE(sets.erase(atom("kps_p", {makeIntegerTerm(3)})));
    const ATOM_SET &ps = sets.atomsOf(first.predicate);
    EXPECT_EQ(ps.size(), 999u);
    std::vector<int32_t> values;
    for (ATOM_REF a : ps) values.push_back(integerValue(a.arg(0)));
    ASSERT_EQ(values.size(), 999u);
    EXPECT_EQ(values.front(), 0);
    // With 3 erased, the values read 0, 1, 2, 4, so the fourth entry is 4.
    EXPECT_EQ(values[3], 4);
    EXPECT_EQ(values.back(), 999);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    uint32_t length = sets.predicateCount();
    // Clearing keeps the vector's length, so later inserts need not grow it again.
    sets.clear();
    EXPECT_EQ(sets.predicateCount(), length);
    EXPECT_TRUE(sets.empty());
}

// Clearing and the list of predicates in use touch only the predicates that received atoms;
// the list must still name them in index order, forget them on clear, and leave every other
// set empty, whatever the order of insertion and erasure.
TEST(AtomSets, UsedPredicatesInIndexOrderAndClearedWithTheSets) {
    ATOM_SETS sets;
    std::vector<ATOM> atoms;
    for (int i = 0; i < 6; i++) atoms.push_back(atom(("kau_p" + std::to_string(i)).c_str(), {c("kau_a")}));
    // The second insert of atom 1 is a duplicate, so the sets hold three atoms under three
    // predicates.
    for (int i : {4, 1, 5, 1}) sets.insert(atoms[size_t(i)]);
    // Atoms 0 to 5 registered their predicates in that order, so index order here is 1, 4, 5, not
    // the insertion order 4, 1, 5.
    std::vector<uint32_t> expected{atoms[1].predicate, atoms[4].predicate, atoms[5].predicate};
    std::span<const uint32_t> used = sets.usedPredicates();
    EXPECT_EQ(std::vector<uint32_t>(used.begin(), used.end()), expected);
    EXPECT_EQ(sets.atomCount(), 3u);
    // An erased atom's predicate stays listed with an empty set; the count follows the sets.
    sets.erase(atoms[4]);
    EXPECT_EQ(sets.atomCount(), 2u);
    sets.clear();
    EXPECT_TRUE(sets.usedPredicates().empty());
    EXPECT_TRUE(sets.empty());
    for (const ATOM &a : atoms) EXPECT_FALSE(sets.contains(a));
    // Refilling after a clear lists each predicate once more and reads back what was put in.
    sets.insert(atoms[0]);
    sets.insert(atoms[4]);
    used = sets.usedPredicates();
    EXPECT_EQ(std::vector<uint32_t>(used.begin(), used.end()),
              (std::vector<uint32_t>{atoms[0].predicate, atoms[4].predicate}));
    EXPECT_EQ(listing(sets), (std::vector<std::string>{"kau_p0 kau_a", "kau_p4 kau_a"}));
}

// The rows of one predicate's set against a reference ordered set of the same atoms.
std::vector<int32_t> valuesOf(const ATOM_SET &set) {
    std::vector<int32_t> values;
    for (ATOM_REF a : set) values.push_back(integerValue(a.arg(0)));
    return values;
}

TEST(AtomSets, AnyInsertionOrderReadsBackInAtomOrder) {
    // In order, in reverse, at random, and as interleaved sorted runs (how Delta moves into I),
    // with reads in between that merge what is pending.
    std::mt19937 random(7);
    struct CASE {
        const char *name;
        std::vector<std::vector<int32_t>> batches; // each batch inserted, then the set read
    };
    std::vector<int32_t> up(3000), down(3000), shuffled(3000);
    // Each case uses the same 3000 values; only their order and batching differ.
    for (int32_t i = 0; i < 3000; i++) up[size_t(i)] = i, down[size_t(i)] = 2999 - i, shuffled[size_t(i)] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<std::vector<int32_t>> runs;
    for (int32_t r = 0; r < 10; r++) {
        std::vector<int32_t> run;
        // Run r holds r, r+10, r+20, …: each run is sorted, and together the runs interleave.
        for (int32_t i = r; i < 3000; i += 10) run.push_back(i);
        runs.push_back(run);
    }
    std::vector<int32_t> allRuns;
    for (const auto &run : runs) allRuns.insert(allRuns.end(), run.begin(), run.end());
    const CASE cases[] = {
        {"in order", {up}},
        {"reverse", {down}},
        {"random", {shuffled}},
        {"runs read once", {allRuns}},
        {"runs read after each", runs},
        {"duplicates", {up, shuffled, down}},
        // A few rows after a larger one, out of order among themselves.
        {"a few out of order", {{9, 1, 3, 2, 0}}},
        {"two out of order", {{9, 2, 1}}},
    };
    for (const CASE &k : cases) {
        // Each case gets a predicate of its own, named after its position in the array, so it
        // starts from an empty set.
        std::string name = std::string("kao_") + std::to_string(&k - cases);
        ATOM_SETS sets;
        std::set<int32_t> reference;
        // This atom is built only to learn the predicate's index; it is never inserted.
        uint32_t p = atom(name.c_str(), {makeIntegerTerm(0)}).predicate;
        for (const auto &batch : k.batches) {
            for (int32_t v : batch) {
                bool inserted = sets.insert(atom(name.c_str(), {makeIntegerTerm(v)}));
                // An insert must answer true exactly when std::set's does; in "duplicates" each
                // value comes three times and only its first insert answers true.
                EXPECT_EQ(inserted, reference.insert(v).second) << k.name << " " << v;
            }
            // Reading after every batch merges the batch into what was read before; for "runs read
            // after each" this happens ten times.
            EXPECT_EQ(valuesOf(sets.atomsOf(p)), std::vector<int32_t>(reference.begin(), reference.end())) << k.name;
            EXPECT_EQ(sets.atomsOf(p).size(), reference.size()) << k.name;
        }
    }
}

TEST(AtomSets, UnorderedAtomsOfEveryArityAndKindReadBackInAtomOrder) {
    // Rows that come in no order are sorted by keys of their first two arguments: integers by
    // value (negative ones and the extremes included), kinds before values, and atoms that agree
    // on two arguments told apart by the third.
    std::mt19937 random(11);
    uint32_t f = functionSymbolTable.add("kak_f").first;
    // Eight plain terms plus f(2), f(1), f(0) make 11 candidates, so arity 1 draws mostly
    // duplicates, while arity 3 has 1331 combinations for 3000 draws.
    std::vector<TERM> pool = {makeIntegerTerm(INT32_MIN), makeIntegerTerm(-7), makeIntegerTerm(-1),
                              makeIntegerTerm(0), makeIntegerTerm(3), makeIntegerTerm(INT32_MAX),
                              c("kak_b"), c("kak_a")};
    for (int32_t i = 0; i < 3; i++) {
        TERM arg = makeIntegerTerm(2 - i);
        pool.push_back(makeComplexTerm(COMPLEX_TERM::function(f, std::span<const TERM>(&arg, 1), true)));
    }
    for (uint32_t arity = 1; arity <= 3; arity++) {
        std::string name = "kak_p" + std::to_string(arity);
        ATOM_SETS sets;
        ORDERED_ATOMS reference;
        for (int i = 0; i < 3000; i++) {
            std::vector<TERM> args;
            for (uint32_t k = 0; k < arity; k++) args.push_back(pool[random() % pool.size()]);
            ATOM a = atom(name.c_str(), args);
            EXPECT_EQ(sets.insert(a), reference.insert(a).second) << name;
        }
        std::vector<ATOM> read;
        // The reference is never empty after 3000 inserts, so its first atom gives the predicate.
        for (ATOM_REF a : sets.atomsOf(reference.begin()->predicate)) read.push_back(a.atom());
        // compareAtom equal to zero for each pair checks both the contents and their order.
        EXPECT_TRUE(std::equal(read.begin(), read.end(), reference.begin(), reference.end(),
                               [](const ATOM &x, const ATOM &y) { return compareAtom(x, y) == 0; }))
            << name;
    }
}

TEST(AtomSets, ErasedAtomsLeaveTheOrderAndComeBackOnce) {
    ATOM_SETS sets;
    auto a = [](int32_t v) { return atom("kae_p", {makeIntegerTerm(v)}); };
    for (int32_t v = 0; v < 100; v++) sets.insert(a(v));
    uint32_t p = a(0).predicate;
    std::set<int32_t> reference;
    for (int32_t v = 0; v < 100; v++) reference.insert(v);
    // Erase while walking the rows (post-processing thins a set this way), then insert some again,
    // before and after reads.
    for (uint32_t row : sets.atomsOf(p).rows()) {
        if (integerValue(atomStore.args(p, row)[0]) % 3 == 0) {
            EXPECT_TRUE(sets.eraseRow(p, row));
        }
    }
    for (int32_t v = 0; v < 100; v += 3) reference.erase(v);
    EXPECT_FALSE(sets.contains(a(3)));
    EXPECT_FALSE(sets.erase(a(3)));
    EXPECT_TRUE(sets.insert(a(3)));
    // 98 is not a multiple of 3, so it is still present and the insert answers false.
    EXPECT_FALSE(sets.insert(a(98)));
    reference.insert(3);
    EXPECT_EQ(valuesOf(sets.atomsOf(p)), std::vector<int32_t>(reference.begin(), reference.end()));
    // An erase followed by reinserting the same atom answers true both times, and the atom appears
    // once.
    EXPECT_TRUE(sets.erase(a(3)));
    EXPECT_TRUE(sets.insert(a(3)));
    EXPECT_TRUE(sets.insert(a(6)));
    reference.insert(6);
    EXPECT_EQ(valuesOf(sets.atomsOf(p)), std::vector<int32_t>(reference.begin(), reference.end()));
    // 100 atoms minus 34 erased plus 3 and 6 back gives 68, in both the count and the reference.
    EXPECT_EQ(sets.atomCount(), reference.size());
    // Everything erased: empty, and usable again.
    for (int32_t v = 0; v < 100; v++) sets.erase(a(v));
    EXPECT_TRUE(sets.empty());
    EXPECT_TRUE(valuesOf(sets.atomsOf(p)).empty());
    sets.insert(a(50));
    sets.insert(a(5));
    EXPECT_EQ(valuesOf(sets.atomsOf(p)), (std::vector<int32_t>{5, 50}));
    sets.clear();
    EXPECT_FALSE(sets.contains(a(5)));
    // After a clear the predicate is usable again and reads back only what follows.
    sets.insert(a(7));
    EXPECT_EQ(valuesOf(sets.atomsOf(p)), (std::vector<int32_t>{7}));
}

TEST(AtomSets, TakeAllEmptiesThePredicateInAtomOrder) {
    ATOM_SETS sets;
    sets.insert(atom("kta_p", {c("kta_b")}));
    sets.insert(atom("kta_p", {c("kta_a")}));
    sets.insert(atom("kta_q", {c("kta_c")}));
    uint32_t p = atom("kta_p", {c("kta_a")}).predicate;
    // Atoms come out in the set's order, which puts kta_b first as it was interned first; kta_q is
    // untouched, leaving one atom.
    std::vector<ATOM> taken = sets.takeAll(p);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].arg(0), c("kta_b"));
    EXPECT_EQ(taken[1].arg(0), c("kta_a"));
    EXPECT_TRUE(sets.atomsOf(p).empty());
    EXPECT_EQ(sets.atomCount(), 1u);
}

TEST(AtomSets, LookupsByPredicateAndArguments) {
    ATOM_SETS sets;
    ATOM pab = atom("kav_p", {c("kav_a"), c("kav_b")});
    sets.insert(pab);
    std::vector<TERM> ab{c("kav_a"), c("kav_b")}, ba{c("kav_b"), c("kav_a")}, a{c("kav_a")};
    // A view is a predicate index plus an argument span; argument order counts, and a span of
    // another length finds nothing.
    EXPECT_TRUE(sets.contains(ATOM_VIEW{pab.predicate, ab}));
    EXPECT_FALSE(sets.contains(ATOM_VIEW{pab.predicate, ba}));
    EXPECT_FALSE(sets.contains(ATOM_VIEW{pab.predicate, a}));
    ASSERT_TRUE(sets.find(ATOM_VIEW{pab.predicate, ab}).has_value());
    // find hands back a reference whose view equals the stored atom.
    EXPECT_EQ(compareAtom(pab, sets.find(ATOM_VIEW{pab.predicate, ab})->view()), 0);
    EXPECT_FALSE(sets.find(ATOM_VIEW{pab.predicate, ba}).has_value());
    ATOM late = atom("kav_later", {});
    // kav_later is registered after the insert sized the vector, so it is answered as absent.
    EXPECT_FALSE(sets.contains(ATOM_VIEW{late.predicate, {}}));
    EXPECT_FALSE(sets.find(ATOM_VIEW{late.predicate, {}}).has_value());
}

TEST(AtomSets, CursorOverOnePredicateName) {
    ORDERED_ATOMS set;
    set.insert(atom("kcu_p", {c("kcu_a")}));
    set.insert(atom("kcu_q", {c("kcu_a")}));
    set.insert(atom("kcu_q", {c("kcu_b")}));
    set.insert(atom("kcu_r", {}));
    // Only the probe's predicate is used: kcu_z is in no atom, yet the cursor yields both kcu_q
    // atoms in set order.
    ATOM_CURSOR cursor = atomsOfPredicate(set, atom("kcu_q", {c("kcu_z")}));
    std::vector<TERM> seen;
    for (; !cursor.atEnd(); cursor.advance()) seen.push_back(cursor.current->arg(0));
    EXPECT_EQ(seen, (std::vector<TERM>{c("kcu_a"), c("kcu_b")}));
    // A predicate with no atoms gives a cursor that is at its end from the start.
    EXPECT_TRUE(atomsOfPredicate(set, atom("kcu_none", {})).atEnd());
}

TEST(ProgramStore, ObjectsAndInterpretation) {
    PROGRAM program;
    ATOM_SETS &EDB = program.EDB;
    // The object writes its facts into the program's EDB, so addFact is seen there and answers
    // false for a duplicate.
    OBJECT object(c("#defaultobject"), &EDB, &program.IDB);
    EXPECT_EQ(object.facts, &EDB);
    ATOM fact = atom("kob_p", {c("kob_a")});
    EXPECT_TRUE(object.addFact(fact));
    EXPECT_TRUE(EDB.contains(fact));
    EXPECT_FALSE(object.addFact(fact));
    EDB.erase(fact);

    INTERPRETATION interpretation;
    interpretation.positive.insert(fact);
    interpretation.undefined.insert(atom("kob_q", {}));
    // clear empties both the positive and the undefined atoms.
    interpretation.clear();
    EXPECT_TRUE(interpretation.positive.empty());
    EXPECT_TRUE(interpretation.undefined.empty());
}

TEST(ProgramStore, VariableMapNumbersInOrderOfFirstOccurrence) {
    VARIABLE_MAP map;
    // Numbers follow first occurrence, so Y gets 0 before X; repeating Y returns its number,
    // `next` counts the distinct names, and clear restarts from 0.
    EXPECT_EQ(map.number("Y"), 0u);
    EXPECT_EQ(map.number("X"), 1u);
    EXPECT_EQ(map.number("Y"), 0u);
    EXPECT_EQ(map.next, 2u);
    map.clear();
    EXPECT_EQ(map.number("X"), 0u);
}

TEST(ProgramStore, ANewProgramStartsEmptyWithItsFlagsAtTheirFirstValues) {
    PROGRAM program;
    EXPECT_TRUE(program.queryIsGround);
    EXPECT_TRUE(program.rulesAreGround);
    EXPECT_TRUE(program.constraintsAreGround);
    EXPECT_TRUE(program.weakConstraintsAreGround);
    EXPECT_FALSE(program.objectsUsed);
    EXPECT_FALSE(program.strictRulesUsed);
    EXPECT_EQ(program.query, nullptr);
    EXPECT_EQ(program.maxInputInteger, -1);
    EXPECT_EQ(program.weightFormat, 0);
    EXPECT_TRUE(program.IDB.empty() && program.constraints.empty() && program.weakConstraints.empty());
    EXPECT_TRUE(program.EDB.empty() && program.I.positive.empty() && program.objects.empty());
}

} // namespace
