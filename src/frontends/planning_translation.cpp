// The translation of a planning problem into rules of the program: each causation statement
// becomes one rule over the time variables "T$" (the state before) and "T$1" (the state after),
// written as rule-language text and read back through the rule-language parser; the time facts,
// the goal rule and the goal constraint are built as program objects.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/depgraph.h"
#include "core/program.h"
#include "frontends/planning.h"
#include "grounding/ground_program.h"
#include "input/parser.h"
#include "input/safety.h"
#include "input/statements.h"
#include "support/diagnostics.h"

namespace {

// The prefix of the helper atoms that breakExecutabilityCycles makes for executability laws;
// appendRequirements strips it to find the requires-list of the action it stands for. The length
// leaves out the terminating zero byte.
const char EXEC_PREFIX[] = "$exec_";
constexpr size_t EXEC_PREFIX_LENGTH = sizeof(EXEC_PREFIX) - 1;

// rfind with start position 0 can only match at the very start, so this is a prefix test that
// never scans the rest of the text.
bool beginsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }
// A capital first letter marks a variable in planning text; an empty text is never one.
bool beginsWithCapital(const std::string &text) { return !text.empty() && text[0] >= 'A' && text[0] <= 'Z'; }

// E.g. {"a", "b", "T$1"} with "," gives "a,b,T$1"; an empty list gives an empty text.
std::string joined(const std::vector<std::string> &texts, const char *separator) {
    std::string text;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) text += separator;
        text += texts[i];
    }
    return text;
}

// The argument list is optional: an atom written without arguments gets one here on first use,
// which is how a bare fluent or action receives its time argument.
void appendArgument(PLAN_ATOM &atom, const std::string &argument) {
    if (!atom.arguments) atom.arguments.emplace();
    atom.arguments->push_back(argument);
}

// The names of a planning table in byte-wise order.
std::vector<std::string> sortedNames(const PREDICATE_TABLE &table) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < table.size(); ++i) names.emplace_back(table.nameView(i));
    std::sort(names.begin(), names.end());
    return names;
}

// Letters and digits as they are, every other byte as "_" and two hex digits: the text fits a
// variable name, and different texts stay different.
std::string escapedName(const std::string &text) {
    // Example: "a-b" becomes "a_2Db". "_" is escaped too, so in the result it always starts an
    // escape, and no two inputs can meet.
    static const char HEX[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '_';
            escaped += HEX[c >> 4];
            escaped += HEX[c & 15];
        }
    }
    return escaped;
}

// The name of the local variable `variable` of a requires-list inlined for `atom`: one per
// variable, atom name and arguments. "$" separates the parts (escaped texts never hold it) and
// keeps the name apart from every variable a user can write.
std::string localVariable(const std::string &variable, const PLAN_ATOM &atom) {
    // Example: variable "Y" inlined for atom p(a,b) gives "V$Y$p$a$b".
    std::string name = "V$" + variable + "$" + escapedName(atom.name);
    if (atom.arguments)
        for (const std::string &argument : *atom.arguments) name += "$" + escapedName(argument);
    return name;
}

// The first declaration of a name: through the index while the statements are translated,
// otherwise by a walk over the declarations.
const PLAN_STATEMENT *declarationOf(const PLANNING_PROBLEM &planning, const std::string &name) {
    // The index is filled only during the statement loop of translatePlanningProgram and cleared
    // after it. It is built with emplace, which keeps the first entry of a repeated name, so both
    // ways answer with the same declaration.
    if (!planning.declarationIndex.empty()) {
        auto found = planning.declarationIndex.find(name);
        return found == planning.declarationIndex.end() ? nullptr : found->second;
    }
    for (const PLAN_STATEMENT &d : planning.declarations)
        if (d.head && d.head->name == name) return &d;
    return nullptr;
}

// The requires-literals of the declaration of `atom`, with the declared arguments replaced by
// the atom's and the local variables of the requires-list renamed apart per atom.
void appendRequirements(const PLANNING_PROBLEM &planning, const PLAN_ATOM &atom, PLAN_LITERALS &target) {
    // A "$exec_" helper atom takes the requires-list of the action it was made from.
    std::string name = beginsWith(atom.name, EXEC_PREFIX) ? atom.name.substr(EXEC_PREFIX_LENGTH) : atom.name;
    const PLAN_STATEMENT *declaration = declarationOf(planning, name);
    // Without a declaration or a requires-list nothing is appended.
    if (!declaration || !declaration->ifPart) return;
    const std::vector<std::string> noArguments;
    const std::vector<std::string> &declared = declaration->head->arguments ? *declaration->head->arguments : noArguments;
    const std::vector<std::string> &given = atom.arguments ? *atom.arguments : noArguments;
    // Example: declaration p(X) requiring q(X,Y,c), inlined for p(a), gives q(a,V$Y$p$a,c): X is a
    // declared argument and takes the given one, Y is local and is renamed for this atom, and the
    // constant c stays.
    for (const PLAN_LITERAL &requirement : *declaration->ifPart) {
        PLAN_LITERAL literal = requirement;
        if (literal.atom.arguments) {
            for (std::string &argument : *literal.atom.arguments) {
                // An atom used with another argument count than declared maps only the positions
                // both have.
                auto at = std::find(declared.begin(), declared.end(), argument);
                size_t position = static_cast<size_t>(at - declared.begin());
                if (at != declared.end() && position < given.size())
                    argument = given[position];
                else if (beginsWithCapital(argument))
                    argument = localVariable(argument, atom);
            }
        }
        // Requirements go to the caller's list, not back into the statement, so they are not
        // expanded a second time.
        target.push_back(std::move(literal));
    }
}

// Generated rule text joins the program that the translation is read into.
bool parseRuleText(std::string &text) { return parseString(programBeingRead(), text); }

// The variable "X<n>" of the generated action constraints.
std::string variable(uint64_t number) {
    std::string text("X");
    text += std::to_string(number);
    return text;
}

}  // namespace

// Collects the head, the if-part fluent literals whose notNegated flag is set (in language C with
// a head, every fluent literal, since translateStatement toggles them) and the flagged action or
// fluent literals of the after-part, then appends the requires-lists of all of them to the
// if-part. The appended literals are translated with the if-part's time.
void inlineExecutability(const PLANNING_PROBLEM &planning, PLAN_STATEMENT &statement) {
    std::optional<PLAN_ATOM> &head = statement.head;
    std::optional<PLAN_LITERALS> &ifPart = statement.ifPart;
    std::vector<PLAN_ATOM> collected;
    if (head) collected.push_back(*head);
    bool languageC = planning.settings.languageC;
    if (ifPart)
        for (const PLAN_LITERAL &literal : *ifPart)
            if (planning.isFluent(literal.atom.name) && (literal.notNegated || (languageC && head)))
                collected.push_back(literal.atom);
    if (statement.afterPart)
        for (const PLAN_LITERAL &literal : *statement.afterPart)
            if (literal.notNegated && (planning.isAction(literal.atom.name) || planning.isFluent(literal.atom.name)))
                collected.push_back(literal.atom);
    PLAN_LITERALS appended;
    for (const PLAN_ATOM &atom : collected) appendRequirements(planning, atom, appended);
    if (appended.empty()) return;
    // The if-part is created only when there is something to append.
    if (!ifPart) ifPart.emplace();
    for (PLAN_LITERAL &literal : appended) ifPart->push_back(std::move(literal));
}

std::string translateStatement(const PLANNING_PROBLEM &planning, PLAN_STATEMENT &statement) {
    // The statement is changed in place below; the copy is what an error message shows.
    PLAN_STATEMENT original = statement.copy();
    std::optional<PLAN_ATOM> &head = statement.head;
    std::optional<PLAN_LITERALS> &ifPart = statement.ifPart;
    std::optional<PLAN_LITERALS> &afterPart = statement.afterPart;
    // Initial statements are tied to state 0; every other head and if-part refers to the state
    // after a step.
    std::string time = statement.initial ? "0" : "T$1";
    // Only action laws and the "$exec_" helpers may name actions in their if-part (see the refusal
    // below), and they are guarded by $actiontime so no action falls on the last state.
    bool actionStatement = head && (planning.isAction(head->name) || beginsWith(head->name, EXEC_PREFIX));

    std::string headText;
    if (head) {
        appendArgument(*head, time);
        // E.g. head f(a) gives "f(a,T$1)", a strongly negated head "-f(a,T$1)". A total statement
        // adds a disjunction with the strong negation, so either value may be guessed.
        headText = (head->negated ? "-" : "") + head->name + "(" + joined(*head->arguments, ",") + ")";
        if (statement.total) headText += " v -" + planAtomText(*head);
    }

    std::string body;
    if (ifPart) {
        bool languageC = planning.settings.languageC;
        for (PLAN_LITERAL &literal : *ifPart) {
            bool action = planning.isAction(literal.atom.name);
            // Literals over background predicates get no time argument and are left as written.
            if (!action && !planning.isFluent(literal.atom.name)) continue;
            if (action && !actionStatement) return "Actions must not be used in the if-part of causation rules.\n";
            // In language C both the notNegated flag and the strong negation of each fluent or
            // action literal are toggled together.
            if (languageC && head) {
                literal.notNegated = !literal.notNegated;
                literal.atom.negated = !literal.atom.negated;
            }
            // The if-part speaks of the same state as the head.
            appendArgument(literal.atom, time);
        }
        body += planLiteralsText(*ifPart);
    }
    if (afterPart) {
        // After-part literals, helper atoms included, get the time of the state before the step.
        for (PLAN_LITERAL &literal : *afterPart)
            if (planning.isAction(literal.atom.name) || beginsWith(literal.atom.name, EXEC_PREFIX) ||
                planning.isFluent(literal.atom.name))
                appendArgument(literal.atom, "T$");
        if (ifPart) body += ", ";
        body += planLiteralsText(*afterPart);
    }
    // Example: "caused f if g after a" ends as "f(T$1) :- g(T$1), a(T$), $nexttime(T$,T$1)."
    // $nexttime binds both times; $actiontime allows 0 to n-1, $time 0 to n.
    if (ifPart || afterPart) body += ", ";
    if (afterPart)
        body += "$nexttime(T$," + time + ")";
    else if (actionStatement)
        body += "$actiontime(" + time + ")";
    else
        body += "$time(" + time + ")";

    // A law with only an after-part derives the absurdity, which the secure checks look for;
    // optimistic planning needs no more than a constraint.
    if (!head && !ifPart && !(planning.settings.mode & PLANNING_OPTIMISTIC)) headText = "$abs";
    std::string text = headText + " :- " + body + ".";
    // The text is read straight into the program, so a failure here is reported with the statement
    // as written.
    if (!parseRuleText(text)) return "Error while translating rule:\n   " + planStatementText(planning, original) + "\n";
    return std::string();
}

// At most one action per time step: pairwise constraints between two atoms of one action that
// differ in some argument, and between any atom of one action and any atom of a later action at
// the same time. The last argument of every action atom is the time, so k counts the others.
void processNoConc(const PLANNING_PROBLEM &planning) {
    const PREDICATE_TABLE &actionTable = planning.actionTable;
    uint32_t actions = actionTable.size();
    for (uint32_t a = 0; a < actions; ++a) {
        std::string name(actionTable.nameView(a));
        uint64_t k = actionTable.arity(a) - 1;
        std::string even = name + "(", odd = name + "(";
        // Example for a with k = 2: even is "a(X4,X2,T)", odd "a(X3,X1,T)"; the constraints then
        // require X4 and X3, and X2 and X1, to be equal. With k = 0 the loops do nothing and even
        // is "a(T)".
        for (uint64_t i = k; i >= 1; --i) {
            even += variable(2 * i) + ",";
            odd += variable(2 * i - 1) + ",";
        }
        even += "T)";
        odd += "T)";
        std::string text;
        for (uint64_t i = k; i >= 1; --i)
            text += ":- " + even + ", " + odd + ", " + variable(2 * i) + "!= " + variable(2 * i - 1) +
                    ".\n";
        for (uint32_t b = a + 1; b < actions; ++b) {
            uint64_t j = actionTable.arity(b) - 1;
            text += ":- ";
            text += even;
            text += ", ";
            text += actionTable.nameView(b);
            text += "(";
            // Numbers above 2k keep the variables of b apart from both copies of a; e.g. k = 2, j
            // = 1 gives ":- a(X4,X2,T), b(X5, T).".
            for (uint64_t i = 2 * k + j; i >= 2 * k + 1; --i) text += variable(i) + ", ";
            text += "T).\n";
        }
        // The text has a fixed form, so a parse failure is an internal error, not a user one.
        if (!parseRuleText(text)) internalError("processNoConc");
    }
}

// Every action atom is projected into $proj_action(name, X1..Xm, T), with unused positions padded
// by 0, so one #count can count atoms of actions of any arity at each action time.
void constrainNumberOfActions(const PLANNING_PROBLEM &planning) {
    const PREDICATE_TABLE &actionTable = planning.actionTable;
    uint32_t m = planning.maxActionArity;
    std::string text;
    for (uint32_t a = 0; a < actionTable.size(); ++a) {
        std::string name(actionTable.nameView(a));
        uint32_t k = actionTable.arity(a) - 1;
        text += "$proj_action(" + name + ",";
        // Example with m = 2 and action b of one argument: "$proj_action(b,X1,0,T) :- b(X1,T).".
        for (uint32_t i = 1; i <= m; ++i) text += i <= k ? variable(i) + "," : std::string("0,");
        text += "T) :- " + name + "(";
        for (uint32_t i = 1; i <= k; ++i) text += variable(i) + ",";
        text += "T).\n";
    }
    std::string variables;
    for (uint32_t i = 1; i <= m; ++i) variables += "," + variable(i);
    // E.g. minimum 1, maximum 3: ":-$actiontime(T), not 1 <=
    // #count{A,X1,X2:$proj_action(A,X1,X2,T)}<= 3.". A maximum of 0 leaves the count without upper
    // bound.
    text += ":-$actiontime(T), not " + std::to_string(planning.settings.optPlanMinActions) + " <= #count{A" +
            variables + ":$proj_action(A" + variables + ",T)}";
    if (planning.settings.optPlanMaxActions > 0) text += "<= " + std::to_string(planning.settings.optPlanMaxActions);
    text += ".\n";
    if (!parseRuleText(text)) internalError("constrainNumberOfActions");
}

namespace {

// Runs on the background program before any translated rule is added, so the weak constraints of
// action costs are not yet there. Weak constraints and aggregates refuse the problem; unstratified
// or disjunctive components only warn, once.
std::string checkBackground(const PROGRAM &program) {
    const std::vector<RULE> &IDB = program.IDB;
    if (!program.weakConstraints.empty()) return "Background knowledge must not contain weak constraints.\n";
    auto hasAggregate = [](const CONJUNCTION &body) {
        for (const LITERAL &literal : body)
            if (literal.atom.isAggregate() || predicateTable.kind(literal.atom.predicate) == PREDICATE_AGGREGATE)
                return true;
        return false;
    };
    for (const RULE &rule : IDB)
        if (rule.body && hasAggregate(*rule.body)) return "Background knowledge must not contain aggregates.\n";
    for (const CONSTRAINT &constraint : program.constraints)
        if (hasAggregate(constraint.body)) return "Background knowledge must not contain aggregates.\n";
    // The graph is built from the rules alone; constraints cannot make a component unstratified or
    // disjunctive.
    DEPGRAPH graph(IDB, std::vector<CONSTRAINT>(), DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_ALL_EDGES);
    graph.computeComponentFlags();
    for (uint32_t c = 0; c < graph.componentCount(); ++c)
        if (!graph.stratified(c) || graph.isDisjunctive(c)) {
            fputs("Warning: Background knowledge is either unstratified or includes disjunction.\n", errorOutput());
            break;
        }
    return std::string();
}

// A planning name clashes when the program already has it, plainly or as its strong negation
// "-name"; the message is returned, nullptr otherwise.
const char *checkNameClashes(const PREDICATE_TABLE &table, const char *message) {
    for (const std::string &name : sortedNames(table))
        if (predicateTable.find(name).second || predicateTable.find("-" + name).second) return message;
    return nullptr;
}

// Whether the executability laws depend on each other cyclically: an edge leads from the action
// of a law's head to each action of its if-part that is not default-negated. The graph is kept
// over action indices, apart from the program's predicates, so no action name can clash with
// a name of the translation. Kahn's order: a cycle (a self-loop too) is what it never reaches.
void findExecutabilityCycles(PLANNING_PROBLEM &planning) {
    // Example: a requires b and b requires a; both start with one predecessor, none is ready,
    // reached stays 0 < 2 and the laws count as cyclic. An edge written twice adds to successors
    // and predecessors alike, so the counts still reach zero.
    const PREDICATE_TABLE &actionTable = planning.actionTable;
    uint32_t actions = actionTable.size();
    std::vector<std::vector<uint32_t>> successors(actions);
    std::vector<uint32_t> predecessors(actions, 0);
    for (const PLAN_STATEMENT &s : planning.statements) {
        if (!s.head || !s.ifPart) continue;
        auto [from, headAction] = actionTable.find(s.head->name);
        if (!headAction) continue;
        for (const PLAN_LITERAL &literal : *s.ifPart) {
            if (literal.notNegated) continue;
            auto [to, bodyAction] = actionTable.find(literal.atom.name);
            if (!bodyAction) continue;
            successors[from].push_back(to);
            ++predecessors[to];
        }
    }
    std::vector<uint32_t> ready;
    for (uint32_t a = 0; a < actions; ++a)
        if (predecessors[a] == 0) ready.push_back(a);
    uint32_t reached = 0;
    while (!ready.empty()) {
        uint32_t a = ready.back();
        ready.pop_back();
        ++reached;
        for (uint32_t b : successors[a])
            if (--predecessors[b] == 0) ready.push_back(b);
    }
    planning.executabilityCyclic = reached < actions;
}

// Each cost text "cost:level" (level 1 when no colon is given) becomes a weak constraint over a
// cost atom and a rule deriving that atom from the action atom and the declaration's if- and
// after-literals.
std::string translateActionCosts(const PLANNING_PROBLEM &planning) {
    for (const PLAN_STATEMENT &d : planning.declarations) {
        if (!d.costs) continue;
        size_t colon = d.costs->find(':');
        std::string cost = d.costs->substr(0, colon);
        std::string level = colon == std::string::npos ? std::string("1") : d.costs->substr(colon + 1);
        bool costsByTime = d.costs->find("T$1") != std::string::npos;
        PLAN_ATOM action = d.head->copy();
        appendArgument(action, "T$");
        std::string arguments = joined(*action.arguments, ",");
        // E.g. action a(X) with costs "3:2" and levels given: "$costs_a(X,T$,2,3)"; without levels
        // "$costs_a(X,T$,3)". Plan output strips the seven-character "$costs_" and reads the cost
        // from the last argument and the level from the one before it.
        std::string costAtom = "$costs_" + action.name + "(" + arguments + (planning.costLevelsGiven ? "," + level : "") +
                               "," + cost + ")";
        std::string weak = ":~ " + costAtom;
        // A variable cost or level is bounded below by 0 < value.
        if (beginsWithCapital(cost)) weak += ", 0 < " + cost;
        if (beginsWithCapital(level)) weak += ", 0 < " + level;
        weak += ". [" + *d.costs + "]";
        // The rule is tried only when the weak constraint was read; either failure reports the
        // declaration.
        bool parsed = parseRuleText(weak);

        std::string rule = costAtom + " :- " + (action.negated ? "-" : "") + action.name + "(" + arguments + ")";
        if (d.ifPart) rule += ", " + planLiteralsText(*d.ifPart);
        if (d.afterPart) {
            rule += ", " + planLiteralsText(*d.afterPart);
            for (const PLAN_LITERAL &literal : *d.afterPart)
                if (literal.atom.arguments &&
                    std::find(literal.atom.arguments->begin(), literal.atom.arguments->end(), "T$1") !=
                        literal.atom.arguments->end())
                    costsByTime = true;
        }
        // A T$1 in the cost text or among after-part arguments needs $nexttime to bind it.
        if (costsByTime) rule += ", $nexttime(T$,T$1)";
        rule += ".";
        if (parsed) parsed = parseRuleText(rule);
        if (!parsed) return "Error while translating declaration:\n   " + planStatementText(planning, d) + "\n";
    }
    return std::string();
}

// "executable a if B" over cyclic executability laws: total a; caused $exec_a if B;
// caused false after a, not $exec_a.
void breakExecutabilityCycles(PLANNING_PROBLEM &planning) {
    std::vector<PLAN_STATEMENT> added;
    for (PLAN_STATEMENT &s : planning.statements) {
        if (!s.head || !s.ifPart || !planning.isAction(s.head->name)) continue;
        PLAN_STATEMENT guess;
        guess.head = s.head->copy();
        guess.total = true;
        added.push_back(std::move(guess));
        // The helper keeps the head's argument list, so "$exec_a(X)" stands for a(X);
        // translateStatement guards it by $actiontime and inlineExecutability finds a's
        // requires-list through it.
        PLAN_ATOM executable(false, EXEC_PREFIX + s.head->name, nullptr);
        executable.arguments = s.head->arguments;
        PLAN_STATEMENT check;
        // A statement with only an after-part becomes "$abs" or a plain constraint in
        // translateStatement.
        check.afterPart = PLAN_LITERALS{PLAN_LITERAL{false, s.head->copy()}, PLAN_LITERAL{true, executable}};
        added.push_back(std::move(check));
        s.head = std::move(executable);
        s.total = false;
    }
    // The new statements are added after the loop, which walks the same vector by reference.
    for (PLAN_STATEMENT &s : added) planning.statements.push_back(std::move(s));
}

// Options are numbers of actions per time; a maximum of 0 means no upper bound. Minimum above
// maximum refuses only when both are given.
const char *boundActionsPerTime(const PLANNING_PROBLEM &planning) {
    uint32_t minimum = planning.settings.optPlanMinActions, maximum = planning.settings.optPlanMaxActions;
    if (minimum > 0 && maximum > 0 && minimum > maximum)
        return "-planminactions: Minimum number of actions must be less than or equal to maximum number of actions "
               "per time.\n";
    // A minimum needs the count constraint; a maximum of exactly 1 alone takes the cheaper
    // pairwise constraints.
    if (minimum > 0)
        constrainNumberOfActions(planning);
    else if (maximum == 1)
        processNoConc(planning);
    else if (maximum > 1)
        constrainNumberOfActions(planning);
    return nullptr;
}

void settlePlanLength(PLANNING_PROBLEM &planning, PROGRAM &program) {
    int32_t &optPlanLength = planning.settings.optPlanLength;
    // A plan length given with the goal overrides the option.
    if (planning.goalPlanLength >= 0) {
        optPlanLength = planning.goalPlanLength;
    } else if (optPlanLength < 0) {
        optPlanLength = 0;
        fputs("Warning: No plan length given. Plan length defaults to zero.\n", errorOutput());
    }
    // Integers up to the plan length must be in range for the time facts.
    if (optPlanLength > program.maxInputInteger) program.maxInputInteger = optPlanLength;
    if (program.maxInt >= 0 && program.maxInt < optPlanLength) fputs("Warning: #maxint is smaller than plan length.\n", errorOutput());
}

void addTimeFacts(const PLANNING_PROBLEM &planning, PROGRAM &program) {
    ATOM_SETS &EDB = program.EDB;
    int32_t n = planning.settings.optPlanLength;
    // Example with n = 2: $time(0), $time(1), $time(2), $actiontime(0), $actiontime(1),
    // $nexttime(0,1), $nexttime(1,2); the break leaves out $actiontime(2) and $nexttime(2,3).
    for (int32_t t = 0; t <= n; ++t) {
        TERMS now{makeIntegerTerm(t)};
        EDB.insert(ATOM("$time", &now, PREDICATE_EDB));
        if (t == n) break;
        EDB.insert(ATOM("$actiontime", &now, PREDICATE_EDB));
        TERMS step{makeIntegerTerm(t), makeIntegerTerm(t + 1)};
        EDB.insert(ATOM("$nexttime", &step, PREDICATE_EDB));
    }
}

std::string addGoal(PLANNING_PROBLEM &planning, PROGRAM &program) {
    std::optional<PLAN_LITERALS> &goal = planning.goal;
    if (!goal || goal->empty()) return "No goal query has been specified.\n";
    // The goal text is taken before the time argument is added, so the error message shows it as
    // written.
    std::string written = planLiteralsText(*goal);
    std::string length = std::to_string(planning.settings.optPlanLength);
    // Only fluents may appear; each gets the final time as its last argument.
    for (PLAN_LITERAL &literal : *goal) {
        if (!planning.isFluent(literal.atom.name)) return "Only fluent literals allowed in planning goal queries.\n";
        appendArgument(literal.atom, length);
    }
    CONSTRAINT goalConstraint;
    // The second LITERAL argument set here makes the constraint ":- not $goal.", so every answer
    // set must reach the goal.
    goalConstraint.body.append(LITERAL(ATOM("$goal", static_cast<const TERMS *>(nullptr), PREDICATE_IDB), true));
    program.constraints.push_back(std::move(goalConstraint));

    VARIABLE_MAP variables;
    CONJUNCTION body;
    for (const PLAN_LITERAL &literal : *goal) {
        TERMS arguments;
        for (const std::string &argument : *literal.atom.arguments) {
            // A leading digit is read as integer, "_" gets a fresh variable each time, a capital
            // name one variable per name, the rest become constants.
            if (argument[0] >= '0' && argument[0] <= '9')
                arguments.push_back(makeIntegerTerm(static_cast<int32_t>(strtol(argument.c_str(), nullptr, 10))));
            else if (argument == "_")
                arguments.push_back(makeVariableTerm(variables.next++));
            else if (beginsWithCapital(argument))
                arguments.push_back(makeVariableTerm(variables.number(argument)));
            else
                arguments.push_back(makeConstantTerm(argument.c_str()));
        }
        ATOM atom = literal.atom.negated ? makeStronglyNegatedAtom(literal.atom.name.c_str(), &arguments)
                                         : ATOM(literal.atom.name.c_str(), &arguments, PREDICATE_IDB);
        // Example: goal "f(X), not g" with length 3 gives "$goal :- f(X,3), not g(3).".
        body.append(LITERAL(std::move(atom), literal.notNegated));
    }
    if (!isSafe(body)) return "Goal query is not safe:\n   " + written + "? (" + length + ")\n";
    std::vector<ATOM> head;
    head.emplace_back("$goal", static_cast<const TERMS *>(nullptr), PREDICATE_IDB);
    program.IDB.emplace_back(std::move(head), std::move(body));
    return std::string();
}

}  // namespace

// The order matters: the background is checked before translated rules join it, cycles are found
// on the laws as written, costs are translated before the cycle rewrite, and the plan length is
// settled before the time facts and the goal use it.
std::string translatePlanningProgram(PLANNING_PROBLEM &planning, PROGRAM &program) {
    // The translation reads into the program: the rule text it generates, and the atoms of
    // strongly negated fluents it makes, which the program notes as the parser's actions do.
    PROGRAM_READER reader(program);
    if (std::string refusal = checkBackground(program); !refusal.empty()) return refusal;
    if (const char *clash = checkNameClashes(
            planning.fluentTable, "Predicate names used in the background knowledge can not be used as fluent names.\n"))
        return clash;
    if (const char *clash = checkNameClashes(
            planning.actionTable, "Predicate names used in the background knowledge can not be used as action names.\n"))
        return clash;
    findExecutabilityCycles(planning);
    if (std::string refusal = translateActionCosts(planning); !refusal.empty()) return refusal;
    if (planning.executabilityCyclic) breakExecutabilityCycles(planning);
    // The index points into planning.declarations, which the loop does not change, and is cleared
    // on both ways out so declarationOf falls back to its walk afterwards.
    for (const PLAN_STATEMENT &d : planning.declarations)
        if (d.head) planning.declarationIndex.emplace(d.head->name, &d);
    for (PLAN_STATEMENT &s : planning.statements) {
        inlineExecutability(planning, s);
        if (std::string refusal = translateStatement(planning, s); !refusal.empty()) {
            planning.declarationIndex.clear();
            return refusal;
        }
    }
    planning.declarationIndex.clear();
    if (const char *refusal = boundActionsPerTime(planning)) return refusal;
    settlePlanLength(planning, program);
    addTimeFacts(planning, program);
    if (std::string refusal = addGoal(planning, program); !refusal.empty()) return refusal;
    // Both atoms need numbers for the secure checks whether or not grounding derives them.
    groundAtomTable.add(ATOM("$abs", static_cast<const TERMS *>(nullptr), PREDICATE_IDB));
    groundAtomTable.add(ATOM("$goal", static_cast<const TERMS *>(nullptr), PREDICATE_IDB));
    return std::string();
}
