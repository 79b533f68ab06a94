#!/usr/bin/env python3
"""Cases for tests/include_layers.py: each builds a small src/ tree in a temporary folder, runs the
check on it and compares the offences it prints (their first words) with the expected ones.

Usage: include_layers_test.py. Exits with status 1 when a case differs."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_layers.py")

# (what the case shows, {file below src/: text}, offences expected, each by the words it starts with)
CASES = [
    ("a tree that keeps the layering", {
        "core/rule.h": "struct RULE {\n    bool isSafe() const;\n};\nvoid printRule(const RULE &rule);\n",
        "core/rule.cpp": "#include \"core/rule.h\"\nbool RULE::isSafe() const { return true; }\n"
                         "void printRule(const RULE &rule) {}\n",
        "driver/main.cpp": "#include \"core/rule.h\"\nstatic void printRule(int) {}\nint main() { return 0; }\n",
    }, []),
    ("an earlier folder includes a later one", {
        "core/rule.h": "#include \"solver/search.h\"\n",
        "solver/search.h": "",
    }, ["core/rule.h:1 includes solver/search.h"]),
    ("headers include one another", {
        "core/a.h": "#include \"core/b.h\"\n",
        "core/b.h": "#include \"core/a.h\"\n",
    }, ["headers include one another: core/a.h -> core/b.h -> core/a.h"]),
    ("a folder without a place in the order", {
        "extras/tool.h": "",
    }, ["src/extras/ is no layer"]),
    ("a member defined in a later folder", {
        "core/rule.h": "struct RULE {\n    bool isSafe() const;\n};\n",
        "input/safety.cpp": "#include \"core/rule.h\"\nbool RULE::isSafe() const { return true; }\n",
    }, ["input/safety.cpp:2 defines RULE::isSafe"]),
    ("a constructor, a destructor and a nested type's member defined in a later folder", {
        "core/rule.h": "struct RULE {\n    RULE();\n    ~RULE();\n    struct PART {\n        void f();\n    };\n};\n",
        "core/rule.cpp": "#include \"core/rule.h\"\nRULE::RULE() {}\n",
        "input/safety.cpp": "#include \"core/rule.h\"\nRULE::~RULE() {}\nvoid RULE::PART::f() {}\n",
    }, ["input/safety.cpp:2 defines RULE::~RULE", "input/safety.cpp:3 defines RULE::PART::f"]),
    ("an operator defined in a later folder, and a member defined inline in a later folder's header", {
        "core/rule.h": "struct RULE {\n    RULE &operator=(const RULE &other);\n    bool operator()(int x) const;\n"
                       "    int size() const;\n};\n",
        "input/safety.cpp": "#include \"core/rule.h\"\nRULE &RULE::operator=(const RULE &other) { return *this; }\n"
                            "bool RULE::operator()(int x) const { return true; }\n",
        "input/safety.h": "#include \"core/rule.h\"\ninline int RULE::size() const { return 0; }\n",
    }, ["input/safety.cpp:2 defines RULE::operator=", "input/safety.cpp:3 defines RULE::operator()",
        "input/safety.h:2 defines RULE::size"]),
    ("a template's members and a specialisation's, each defined in the folder that declares it", {
        "support/table.h": "template <class T> class TABLE {\n    void add(T value);\n};\n"
                           "template <> class TABLE<int> {\n    void add(int value);\n};\n",
        "support/table.cpp": "#include \"support/table.h\"\nvoid TABLE<int>::add(int value) {}\n",
        "core/terms.h": "#include \"support/table.h\"\nstruct TERM {};\n"
                        "template <> class TABLE<TERM> {\n    void add(TERM value);\n};\n",
        "core/terms.cpp": "#include \"core/terms.h\"\nvoid TABLE<TERM>::add(TERM value) {}\n",
        "grounding/grow.cpp": "#include \"support/table.h\"\ntemplate <class T>\nvoid TABLE<T>::add(T value) {}\n",
    }, ["grounding/grow.cpp:3 defines TABLE::add"]),
    ("a function declared in an earlier folder and defined in a later one", {
        "core/aggregate.h": "struct AGGREGATE_ATOM {\n};\n"
                            "void instantiateAggregateAtom(AGGREGATE_ATOM &destination,\n"
                            "                              const AGGREGATE_ATOM &source);\n"
                            "[[noreturn]] void finish(int status);\n",
        "grounding/aggregates.cpp": "#include \"core/aggregate.h\"\n"
                                    "void instantiateAggregateAtom(AGGREGATE_ATOM &destination,\n"
                                    "                              const AGGREGATE_ATOM &source) {}\n",
        "driver/finish.cpp": "#include \"core/aggregate.h\"\n[[noreturn]] void finish(int status) { for (;;) {} }\n",
    }, ["grounding/aggregates.cpp:2 defines instantiateAggregateAtom", "driver/finish.cpp:2 defines finish"]),
    ("nested folders keep their top folder's layer and stand in an order of their own", {
        "core/rule.h": "struct RULE {};\n",
        "solver/search/core.h": "#include \"core/rule.h\"\nstruct CORE {\n    void run();\n};\n",
        "solver/search/core.cpp": "#include \"solver/search/core.h\"\nvoid CORE::run() {}\n",
        "solver/checks/check.h": "#include \"solver/search/core.h\"\n",
        "solver/generator.h": "#include \"solver/checks/check.h\"\n",
    }, []),
    ("a nested folder includes a later layer", {
        "solver/search/core.h": "#include \"driver/run.h\"\n",
        "driver/run.h": "",
    }, ["solver/search/core.h:1 includes driver/run.h"]),
    ("nested folders include one another", {
        "solver/search/core.h": "",
        "solver/search/core.cpp": "#include \"solver/checks/check.h\"\n",
        "solver/checks/check.h": "#include \"solver/search/core.h\"\n",
    }, ["folders include one another: solver/checks -> solver/search -> solver/checks"]),
    ("a nested folder includes the folder above it that includes it", {
        "solver/generator.h": "#include \"solver/choice/chooser.h\"\n",
        "solver/choice/chooser.cpp": "#include \"solver/generator.h\"\n",
        "solver/choice/chooser.h": "",
    }, ["folders include one another: solver -> solver/choice -> solver"]),
    ("a member defined in a sibling nested folder", {
        "solver/search/core.h": "struct CORE {\n    void run();\n};\n",
        "solver/checks/check.cpp": "#include \"solver/search/core.h\"\nvoid CORE::run() {}\n",
    }, ["solver/checks/check.cpp:2 defines CORE::run"]),
    ("a function that a later folder declares again for itself", {
        "core/printer.h": "void print(int value);\n",
        "driver/output.h": "void print(int value);\n",
        "driver/output.cpp": "#include \"driver/output.h\"\nvoid print(int value) {}\n",
    }, []),
]


def run_case(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, "src", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    lines = result.stdout.splitlines()
    return result.returncode, lines[:-1]


def main():
    failures = 0
    for what, files, expected in CASES:
        status, offences = run_case(files)
        matched = len(offences) == len(expected) and all(
            any(o.startswith(e) for o in offences) for e in expected)
        if not matched or status != (1 if expected else 0):
            failures += 1
            print("%s: expected %s, status %d; got %s, status %d" % (
                what, expected, 1 if expected else 0, offences, status))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
