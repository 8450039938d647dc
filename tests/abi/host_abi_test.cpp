// Our declarations of the host's interface against the host's facts (host_facts.h): every
// record size, field offset, type size, prototype and constant that sdk/ declares must be the
// host's, or the module reads and writes the wrong bytes in the real host.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "SPBasic.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

struct Fact {
    std::string what;
    long long ours;
    long long host;
};

struct Checked {
    std::vector<Fact> facts;
    int skipped = 0;  // facts about fields and functions that sdk/ does not declare
};

// Each macro checks one fact when sdk/ declares what it is about, and counts it as skipped
// when sdk/ leaves that field or function out.
Checked CheckAll() {
    Checked c;
    auto add = [&](std::string what, long long ours, long long host) {
        c.facts.push_back({what, ours, host});
    };
#define ZM_RECORD(record, size) add("size of " #record, sizeof(record), size);
#define ZM_FIELD(record, field, offset)                                       \
    [&]<class T>(std::type_identity<T>) {                                     \
        if constexpr (requires { &T::field; }) {                              \
            add("offset of " #record "." #field, offsetof(T, field), offset); \
        } else {                                                              \
            ++c.skipped;                                                      \
        }                                                                     \
    }(std::type_identity<record>{});
#define ZM_NESTED(record, member, field, offset)     \
    add("offset of " #record "." #member "." #field, \
        offsetof(record, member.field) - offsetof(record, member), offset);
#define ZM_TYPE(name, size) add("size of " #name, sizeof(name), size);
#define ZM_FUNCTION(record, field, ...)                                 \
    [&]<class T>(std::type_identity<T>) {                               \
        if constexpr (requires { &T::field; }) {                        \
            add("prototype of " #record "." #field " is " #__VA_ARGS__, \
                std::is_same_v<decltype(T::field), __VA_ARGS__>, 1);    \
        } else {                                                        \
            ++c.skipped;                                                \
        }                                                               \
    }(std::type_identity<record>{});
#define ZM_ENTRY(type, ...) add(#type " is " #__VA_ARGS__, std::is_same_v<type, __VA_ARGS__>, 1);
#define ZM_CONSTANT(name, value) add("value of " #name, static_cast<long long>(name), value##LL);
#define ZM_NAME(name, text) add("text of " #name " is " text, std::strcmp(name, text) == 0, 1);
#include "host_facts.h"
    return c;
}

TEST(HostAbi, EveryDeclaredSizeOffsetPrototypeAndConstantIsTheHosts) {
    const Checked c = CheckAll();
    int wrong = 0;
    for (const Fact& f : c.facts) {
        if (f.ours == f.host) continue;
        ++wrong;
        ADD_FAILURE() << f.what << ": ours " << f.ours << ", the host's " << f.host;
    }
    // Nearly all of the host's facts are declared: the records this code allocates, copies or
    // hands over are whole, so few fields are left out.
    EXPECT_GT(c.facts.size(), 600u);
    EXPECT_LT(c.skipped, 60);
    RecordProperty("checked", static_cast<int>(c.facts.size()));
    RecordProperty("skipped", c.skipped);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
