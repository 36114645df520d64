// limits_test.cpp - seca's only limit is the output buffer: longer
// translations and deeper nestings are refused, never cut or crashed on, and
// any bytes are safe.
#include <pthread.h>

#include <string>
#include <utility>

#include "translator_support.h"

namespace {

using translator_test::translate;

// The documented nesting bound.
constexpr int kNesting = 200;

// A set literal and its translation, which is exactly length bytes long.
std::pair<std::string, std::string> set_translating_to(std::size_t length) {
    std::string notation = "{";
    std::string sexp = "(makeset";
    while (sexp.size() + 4 < length) {
        notation += " 1";
        sexp += " 1";
    }
    const std::string last = sexp.size() + 3 == length ? "1" : "10";
    return {notation + " " + last + " }", sexp + " " + last + ")"};
}

TEST(OutputBuffer, TranslationMustFitWithItsTerminatingZero) {
    const auto [fits, fits_sexp] = set_translating_to(VELTRA_OUTPUT_SIZE - 1);
    ASSERT_EQ(fits_sexp.size(), VELTRA_OUTPUT_SIZE - 1);
    const auto accepted = translate(fits);
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(accepted.text, fits_sexp);

    for (std::size_t length : {std::size_t{VELTRA_OUTPUT_SIZE}, std::size_t{3 * VELTRA_OUTPUT_SIZE}}) {
        const auto refused = translate(set_translating_to(length).first);
        EXPECT_NE(refused.status, 0) << length;
        EXPECT_EQ(refused.text, "") << length;
    }
}

// The prefixes of an operator chain are written last; their length counts all along.
TEST(OutputBuffer, OperatorChainsCountTheirPrefixes) {
    auto chain = [](int operators) {
        std::string notation = "1";
        std::string sexp = "1";
        for (int i = 0; i < operators; ++i) {
            notation += " + 1";
            sexp = "(add " + sexp + " 1)";
        }
        return std::pair{notation, sexp};
    };
    int longest = 0;
    while (chain(longest + 1).second.size() < VELTRA_OUTPUT_SIZE) ++longest;
    const auto [fits, fits_sexp] = chain(longest);
    const auto accepted = translate(fits);
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(accepted.text, fits_sexp);
    const auto refused = translate(chain(longest + 1).first);
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.text, "");
}

TEST(Input, HasNoLimitOfItsOwn) {
    const std::string text = std::string(1 << 20, ' ') + "-- a comment\n" + std::string(1 << 20, '\n') + "n";
    const auto t = translate(text);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.text, "n");
}

// The deepest nesting allowed is translated (when the stack has room for
// it), and deeper ones, a million levels included, are refused whole.
void check_every_kind_of_nesting(bool room_for_the_deepest) {
    const struct {
        const char* open;
        const char* base;
        const char* close;
        int levels;  // opened by one open
    } kinds[] = {
        {"(", "1", ")", 1},
        {"{", "1", "}", 1},
        {"<", "1", ">", 1},
        {"[1 -> ", "1", "]", 1},
        {"max(", "1", ")", 1},
        {"- ", "n", "", 1},
        {"not ", "true", "", 1},
        {"if true then 1 else ", "1", "", 1},
        {"let x = 1 in ", "x", "", 1},
        {"fun (x) -> ", "x", "", 1},
        {"forall x in S : ", "true", "", 1},
        // The '<' is tried as the start of a sequence, which opens a level of its own.
        {"{ 1 < ", "1", " }", 2},
    };
    auto nested = [](const auto& kind, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += kind.open;
        text += kind.base;
        for (int i = 0; i < depth; ++i) text += kind.close;
        return text;
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.open);
        const int deepest_allowed = kNesting / kind.levels;
        const auto deepest = translate(nested(kind, deepest_allowed));
        if (room_for_the_deepest) {
            EXPECT_EQ(deepest.status, 0);
        }
        EXPECT_EQ(deepest.status == 0, !deepest.text.empty());
        for (int depth : {deepest_allowed + 1, 1000000}) {
            const auto refused = translate(nested(kind, depth));
            EXPECT_NE(refused.status, 0) << depth;
            EXPECT_EQ(refused.text, "") << depth;
        }
    }
}

TEST(Nesting, BoundedForEveryKindOfNesting) { check_every_kind_of_nesting(true); }

// On a thread of a small stack the level that finds the stack nearly used up
// is refused as one past the bound is: any nesting is answered, none crashes.
TEST(Nesting, BoundedOnASmallStack) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, [](void*) -> void* {
        check_every_kind_of_nesting(false);
        return nullptr;
    }, nullptr), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(Bytes, OutsideStringsOnlyTheNotationsOwn) {
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const bool ascii_graphic = b > ' ' && b < 127;
        const bool blank = b == ' ' || (b >= '\t' && b <= '\r');
        const auto between = translate("x" + byte + "y");
        if (!ascii_graphic && !blank) {
            EXPECT_NE(between.status, 0) << b;
            EXPECT_EQ(between.text, "") << b;
        }
        // Whatever the byte, seca answers whole: a translation or an empty refusal.
        for (const std::string& text : {byte, byte + byte + "(", "{ " + byte + " }"}) {
            const auto t = translate(text);
            EXPECT_EQ(t.status == 0, !t.text.empty()) << b;
        }
    }
}

TEST(Bytes, InsideStringsPassThroughAsWritten) {
    for (int b = 1; b < 256; ++b) {
        if (b == '"' || b == '\\' || b == '\n') continue;
        const std::string literal = "\"" + std::string(1, static_cast<char>(b)) + "\"";
        const auto t = translate(literal);
        EXPECT_EQ(t.status, 0) << b;
        EXPECT_EQ(t.text, literal) << b;
    }
}

TEST(Arguments, NullInputIsRefusedAndNullOutputUntouched) {
    char buffer[VELTRA_OUTPUT_SIZE] = "left over";
    EXPECT_NE(seca(nullptr, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_NE(seca("1", nullptr), 0);
}

TEST(KeptState, ClearingItLeavesLaterTranslationsAlone) {
    const auto before = translate("{ x | x in S where x < 3 }");
    EXPECT_NE(translate("{ x | ").status, 0);
    EXPECT_EQ(clear_owlixbuf(), 0);
    EXPECT_EQ(clear_owlixbuf(), 0);
    const auto after = translate("{ x | x in S where x < 3 }");
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.text, before.text);
}

}  // namespace
