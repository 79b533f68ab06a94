#!/usr/bin/env python3
"""The include layering of src/: the folders form the layers support -> core -> input -> analysis
-> rewriting -> grounding -> solver -> frontends -> driver, the order in which a run hands the
program on, and a file may include headers of its own folder and of the folders before it only.
support/ knows nothing of programs: containers, hash and interning tables of names and integers,
the diagnostics and `finish`, the timers and the option values. core/ is the program model every
later layer uses: terms, atoms, rules, the predicate table, the built-in predicates, the aggregate
functions, the ground atom table and the printers. Every folder of src/ must have its place in the
order. The headers must also not include one another in a cycle, and a member function of a class
or struct (an operator too, out of line in a source or inline in a header; a specialisation is a
type of its own) is defined in the folder whose header declares the type: a later layer that needs an
operation on an earlier layer's type makes it a free function of its own. Likewise a function
that only earlier folders' headers declare is not defined in a later folder, where an earlier
layer would call upward at link time: an earlier layer that needs a later one's work is handed it
(a hook it registers, as `finish` runs the driver's end of a run).

A folder may have folders of its own, one per role (solver/search/, solver/checks/, ...): a nested
folder keeps its top folder's layer, and a member is defined in the very folder that declares its
type. The folders nested in one layer must not include one another in a cycle, so that they stand
in an order of their own, each above the ones it includes.

Usage: include_layers.py [PROJECT_ROOT] (by default the folder above this one). Prints each
offence and exits with status 1 when there is one."""
import os
import re
import sys

ORDER = ["support", "core", "input", "analysis", "rewriting", "grounding", "solver", "frontends", "driver"]
INCLUDE = re.compile(r'\s*#\s*include\s+"(([a-z_]+)(?:/[a-z_0-9]+)*/[a-z_0-9]+\.h)"')
# A class or struct defined (not only declared) in a header: "struct GRULE {", "class A : public B",
# and a specialisation, which is a type of its own: "template <> class INTERN_TABLE<COMPLEX_TERM> {".
TYPE = re.compile(r'^\s*(?:template\s*<\s*>\s*)?(?:class|struct)\s+([A-Z][A-Z0-9_]*)(<[^;{]*>)?[^;]*$')
# The out-of-line definition of a member at the start of a line, the type's name first: "int
# RULE::isSafe() const {", "RULE::RULE(const RULE &other)", "void MODEL_GENERATOR::PART::run() {",
# "RULE &RULE::operator=(const RULE &other) {", "void DEPGRAPH<RULE_T, CONSTRAINT_T>::print(FILE *out) {".
MEMBER = re.compile(r'^(?:[A-Za-z_][^;(]*?[\s*&])?([A-Z][A-Z0-9_]*)(<[^;()]*>)?::'
                    r'((?:[A-Z][A-Z0-9_]*::)*(?:operator\s*(?:\(\)|[^\s(]+)|~?[A-Za-z_]\w*))\s*\(')
# A free function declared or defined at the start of a line: "[[noreturn]] void finish(int status);",
# "FILE *printRule(FILE *out, const RULE &rule) {" (its name starts in lower case).
FUNCTION = re.compile(r'^(?:\[\[\w+\]\]\s*)?(?:(?:inline|extern|constexpr|const|unsigned|struct|enum)\s+)*'
                      r'[A-Za-z_][\w:]*(?:<[^;()]*>)?[\s*&]+([a-z_]\w*)\s*\(')


def files_of(src, folder):
    """(folder/sub/..., name) for every file below src/folder, nested folders included."""
    top = os.path.join(src, folder)
    if not os.path.isdir(top):
        return
    for directory, subfolders, names in os.walk(top):
        subfolders.sort()
        relative = os.path.relpath(directory, src).replace(os.sep, "/")
        for name in sorted(names):
            yield relative, name


def read_includes(src):
    """(folder/file, line number, included folder/file.h) for every project include."""
    found = []
    for folder in ORDER:
        for relative, name in files_of(src, folder):
            with open(os.path.join(src, relative, name), errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(2) in ORDER:
                        found.append((relative + "/" + name, number, m.group(1)))
    return found


def source_files(src, suffixes):
    """(folder, name, path) for every file with one of the suffixes; the folder is the whole path
    below src/, nested folders included."""
    for folder in ORDER:
        for relative, name in files_of(src, folder):
            if name.endswith(suffixes):
                yield relative, name, os.path.join(src, relative, name)


def layer(folder):
    return ORDER.index(folder.split("/")[0])


def members_outside_their_folder(src):
    """Member functions defined in a folder other than the one whose header declares the type,
    in a source or inline in a header."""
    declared = {}
    for folder, _, path in source_files(src, (".h",)):
        with open(path, errors="replace") as f:
            for line in f:
                m = TYPE.match(line)
                if m:
                    declared.setdefault(m.group(1), set()).add(folder)
                    if m.group(2):
                        declared.setdefault(m.group(1) + re.sub(r"\s+", "", m.group(2)), set()).add(folder)
    offences = []
    for folder, name, path in source_files(src, (".cpp", ".y", ".l", ".h")):
        with open(path, errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = MEMBER.match(line)
                if not m:
                    continue
                # A specialisation's members belong to the specialisation; a template's own
                # members (its parameters named) to the template.
                specialised = m.group(1) + re.sub(r"\s+", "", m.group(2) or "")
                type_name = specialised if specialised in declared else m.group(1)
                if type_name in declared and folder not in declared[type_name]:
                    offences.append("%s/%s:%d defines %s::%s, a member of a type of %s/" % (
                        folder, name, number, type_name, m.group(3), ", ".join(sorted(declared[type_name]))))
    return offences


def functions_defined_above_their_folder(src):
    """Free functions declared in headers of earlier folders only and defined in a later one."""
    declared = {}
    for folder, _, path in source_files(src, (".h",)):
        with open(path, errors="replace") as f:
            for line in f:
                m = FUNCTION.match(line)
                if m and not line.startswith(("return", "typedef", "using")):
                    declared.setdefault(m.group(1), set()).add(folder)
    offences = []
    for folder, name, path in source_files(src, (".cpp", ".y", ".l")):
        with open(path, errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = FUNCTION.match(line)
                if not m or line.startswith("static") or m.group(1) not in declared:
                    continue
                folders = declared[m.group(1)]
                if all(layer(d) < layer(folder) for d in folders):
                    offences.append("%s/%s:%d defines %s, a function declared in %s/" % (
                        folder, name, number, m.group(1), ", ".join(sorted(folders))))
    return offences


def against_layers(includes):
    offences = []
    for source, number, header in includes:
        source_layer = layer(source)
        header_layer = layer(header)
        if header_layer > source_layer:
            offences.append("%s:%d includes %s, a later layer" % (source, number, header))
    return offences


def cycles(graph, what):
    """The cycles of a graph of sets, each once, as offences saying `what` include one another."""
    offences, state = [], {}

    def visit(node, path):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                offences.append(what + " include one another: " + " -> ".join(path[path.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, path + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    return offences


def header_cycles(includes):
    graph = {}
    for source, _, header in includes:
        if source.endswith(".h"):
            graph.setdefault(source, set()).add(header)
    return cycles(graph, "headers")


def unplaced_folders(src):
    """Folders of src/ that have no place in the order, and whose includes would go unchecked."""
    return ["src/%s/ is no layer: give it its place in the order" % name
            for name in sorted(os.listdir(src))
            if os.path.isdir(os.path.join(src, name)) and name not in ORDER]


def nested_folder_cycles(includes):
    """Folders nested in one layer that include one another in a cycle."""
    graph = {}
    for source, _, header in includes:
        source_folder, header_folder = source.rsplit("/", 1)[0], header.rsplit("/", 1)[0]
        if source_folder != header_folder and layer(source) == layer(header) and "/" in source_folder + header_folder:
            graph.setdefault(source_folder, set()).add(header_folder)
    return cycles(graph, "folders")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    src = os.path.join(root, "src")
    includes = read_includes(src)
    offences = unplaced_folders(src) + against_layers(includes) + header_cycles(includes) + members_outside_their_folder(src)
    offences += functions_defined_above_their_folder(src) + nested_folder_cycles(includes)
    for offence in offences:
        print(offence)
    print("%d offences against the layering" % len(offences))
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
