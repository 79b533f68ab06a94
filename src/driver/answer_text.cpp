#include "driver/answer_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/types.h>

#include "core/program.h"
#include "grounding/ground_program.h"

namespace {

// The arena stream's write: appends to the string; an append that cannot allocate goes through
// the new-handler, which ends the run.
ssize_t appendToArena(void *cookie, const char *data, size_t size) {
    static_cast<std::string *>(cookie)->append(data, size);
    return ssize_t(size);
}

// Copies `n` bytes. Listing many small answer sets, most copies are a handful of bytes, too short
// to pay for a call: those move as two fixed-size words that may overlap, one from each end.
inline void copyShort(char *to, const char *from, size_t n) {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(to, from, n);
            return;
        }
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (size_t k = 0; k < n; ++k) to[k] = from[k];
    }
}

} // namespace

void ANSWER_TEXT::open(const OUTPUT_CONFIG &settings_, const PROGRAM &program_) {
    close();
    opened = true;
    settings = &settings_;
    program = &program_;
    filter.emplace(settings->optFilter, settings->optPFilter, program->objectsUsed);
    cookie_io_functions_t functions{nullptr, appendToArena, nullptr, nullptr};
    arena = fopencookie(&arenaText, "w", functions);
    // Only memory can be lacking: the run ends as on any exhausted allocation.
    if (!arena) {
        if (std::new_handler handler = std::get_new_handler()) handler();
        abort();
    }
}

uint64_t ANSWER_TEXT::arenaEnd() {
    fflush(arena);
    return arenaText.size();
}

void ANSWER_TEXT::close() {
    if (arena) fclose(arena);
    arena = nullptr;
    arenaText = std::string();
    filter.reset();
    settings = nullptr;
    program = nullptr;
    atoms.clear();
    fixedKnown = false;
    fixedSource = nullptr;
    fixedText.clear();
    opened = false;
}

const ANSWER_TEXT::SPAN &ANSWER_TEXT::atomText(uint32_t atom) {
    if (atom >= atoms.size()) atoms.resize(size_t(atom) + 1, SPAN{0, UNKNOWN});
    SPAN &span = atoms[atom];
    if (span.length != UNKNOWN) return span;
    ATOM_REF ref = groundAtomTable[static_cast<GATOM_ID>(atom)];
    span.length = 0;
    if (!filter->shows(ref.predicate)) return span;
    span.start = arenaEnd();
    fputs_unlocked(", ", arena);
    filter->printShown(arena, ref);
    span.length = uint32_t(arenaEnd() - span.start);
    return span;
}

void ANSWER_TEXT::formatFixed(const ATOM_SETS *trueAtoms) {
    fixedKnown = true;
    fixedSource = trueAtoms;
    uint64_t start = arenaEnd();
    bool printed = false;
    if (settings->optFacts) printed = printAtomSet(program->EDB, arena, printed, *filter);
    if (trueAtoms) printAtomSet(*trueAtoms, arena, printed, *filter);
    uint64_t end = arenaEnd(); // the flush may move the text
    fixedText.assign(arenaData() + start, end - start);
}

void ANSWER_TEXT::print(FILE *out, const ATOM_SETS *trueAtoms, ATOM_VALUES model,
                        const OUTPUT_CONFIG &settings_, const PROGRAM &program_) {
    bool once = !opened;
    if (once) open(settings_, program_);
    if (!fixedKnown || fixedSource != trueAtoms) formatFixed(trueAtoms);
    line.assign(1, '{');
    line += fixedText;
    if (model.size() != 0) {
        // Two passes: the first formats what is not formatted yet and measures the answer set,
        // the second copies the texts into a line sized once.
        size_t n = std::min(size_t(model.size()), size_t(groundAtomTable.size()));
        if (atoms.size() < n) atoms.resize(n, SPAN{0, UNKNOWN});
        size_t length = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!model.isTrue(i)) continue;
            uint32_t known = atoms[i].length;
            length += known != UNKNOWN ? known : atomText(uint32_t(i)).length;
        }
        size_t at = line.size();
        line.resize(at + length);
        char *to = line.data() + at;
        const char *arenaText = arenaData();
        const SPAN *spans = atoms.data();
        for (size_t i = 0; i < n; ++i) {
            if (!model.isTrue(i)) continue;
            copyShort(to, arenaText + spans[i].start, spans[i].length);
            to += spans[i].length;
        }
        // The first atom of the answer set goes without the separator.
        if (fixedText.empty() && length > 0) line.erase(1, 2);
    }
    line += '}';
    fwrite_unlocked(line.data(), 1, line.size(), out);
    if (once) close();
}
