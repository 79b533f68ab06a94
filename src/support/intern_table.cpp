#include "support/intern_table.h"

#include <algorithm>

namespace {

uint32_t hashName(std::string_view name) { return uint32_t(hashBytes(name.data(), name.size())); }

uint32_t hashInteger(int32_t value) { return uint32_t(hashMix(uint32_t(value))); }

} // namespace

const char *INTERN_TABLE<std::string>::store(std::string_view name) {
    char *p = text.allocate(name.size() + 1);
    std::copy(name.begin(), name.end(), p);
    p[name.size()] = '\0';
    return p;
}

std::pair<uint32_t, bool> INTERN_TABLE<std::string>::add(std::string_view name) {
    uint32_t i = uint32_t(names.size());
    uint32_t found = index.findOrInsert(hashName(name), i, [&](uint32_t k) { return view(k) == name; });
    if (found != HASH_INDEX::NONE) return {found, false};
    names.push_back(store(name));
    lengths.push_back(uint32_t(name.size()));
    return {i, true};
}

void INTERN_TABLE<std::string>::clear() {
    index.clear();
    names.clear();
    lengths.clear();
    text.clear();
}

std::pair<uint32_t, bool> INTERN_TABLE<std::string>::find(std::string_view name) const {
    uint32_t found = index.find(hashName(name), [&](uint32_t i) { return view(i) == name; });
    if (found == HASH_INDEX::NONE) return {0, false};
    return {found, true};
}

std::pair<uint32_t, bool> INTERN_TABLE<int32_t>::add(int32_t value) {
    // At most three quarters of the slots are taken, so a probe meets an empty one.
    if ((values.size() + 1) * 4 > slots.size() * 3) grow();
    if (tagged && values.size() == taggedNumbers) {
        tagged = false;
        std::vector<uint32_t> old;
        old.swap(slots);
        slots.assign(old.size(), 0);
        rehash(old, true);
    }
    uint32_t hash = hashInteger(value);
    size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        uint32_t s = slots[i];
        if (s == 0) {
            uint32_t number = uint32_t(values.size());
            slots[i] = slotOf(hash, number);
            values.push_back(value);
            return {number, true};
        }
        uint32_t k = candidate(s, hash);
        if (k != UINT32_MAX && values[k] == value) return {k, false};
    }
}

std::pair<uint32_t, bool> INTERN_TABLE<int32_t>::find(int32_t value) const {
    if (slots.empty()) return {0, false};
    uint32_t hash = hashInteger(value);
    size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        uint32_t s = slots[i];
        if (s == 0) return {0, false};
        uint32_t k = candidate(s, hash);
        if (k != UINT32_MAX && values[k] == value) return {k, true};
    }
}

void INTERN_TABLE<int32_t>::rehash(const std::vector<uint32_t> &old, bool oldTagged) {
    size_t mask = slots.size() - 1;
    for (uint32_t s : old) {
        if (s == 0) continue;
        uint32_t number = (oldTagged ? s & 0xFFFFFFu : s) - 1;
        uint32_t hash = hashInteger(values[number]);
        size_t i = hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = slotOf(hash, number);
    }
}

void INTERN_TABLE<int32_t>::grow() {
    std::vector<uint32_t> old;
    old.swap(slots);
    slots.assign(old.empty() ? 16 : old.size() * 2, 0);
    rehash(old, tagged);
}
