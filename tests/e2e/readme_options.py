#!/usr/bin/env python3
"""Checks that README.md names every option that the usage text of -help leaves out, and only
those: the table under the heading "Options that -help leaves out".

The options are those of the option table in src/driver/options.cpp and the ones the option pass
compares itself (-h, -help, --help, --version, -license). The usage text names an option when one
of its words is the option: "-OMS[-]" names -OMS and -OMS-, "-OGo(0|1|2)" names -OGo0 to -OGo2,
and a word that begins with an option that takes a value ("-n=<n>", "-n=all") names it.

    readme_options.py path/to/quarn path/to/source
Exit status 0 when the README's table and the options the usage text leaves out are the same."""

import os, re, subprocess, sys

quarn, root = sys.argv[1], sys.argv[2]


def read(path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def known_options():
    source = read("src/driver/options.cpp")
    options = set(re.findall(r'^\s*\{"(-[^"]*)",\s*(?:SET|WITH)\(', source, re.M))
    options |= set(re.findall(r'strcmp\(argument, "(-[^"]*)"\) == 0', source))
    return options


def usage_words():
    usage = subprocess.run([quarn, "-help"], stdout=subprocess.PIPE, check=True, text=True).stdout
    words = set()
    for word in re.findall(r"(?<![\w-])(--?[A-Za-z0-9][^\s,]*|--(?=\s))", usage):
        alternatives = re.search(r"\(([^)]*)\)$", word)
        if word.endswith("[-]"):
            words |= {word[:-3], word[:-3] + "-"}
        elif alternatives:
            words |= {word[:alternatives.start()] + a for a in alternatives.group(1).split("|")}
        else:
            words.add(word)
    return words


def readme_table():
    text = read("README.md")
    start = text.find("### Options that -help leaves out")
    if start < 0:
        sys.exit('README.md has no section "Options that -help leaves out"')
    end = text.find("\n#", start + 1)
    named = set()
    for line in text[start:end].splitlines():
        if line.startswith("| `"):
            first_column = line.split("|")[1]
            named |= {re.sub(r"N$", "", w) for w in re.findall(r"`(-[^`]*)`", first_column)}
    return named


options = known_options()
words = usage_words()
left_out = {o for o in options
            if o not in words and not (o.endswith("=") and any(w.startswith(o) for w in words))}
named = readme_table()
faults = 0
for o in sorted(left_out - named):
    print("README.md does not name %s, which -help leaves out" % o)
    faults += 1
for o in sorted(named - left_out):
    print("README.md names %s as left out by -help, which %s" % (o, "lists it" if o in options else "is no option"))
    faults += 1
print("%d options, %d left out by -help, %d faults" % (len(options), len(left_out), faults))
sys.exit(1 if faults else 0)
