// roundtrip_test.cpp - what the notation writer prints for integers, sets,
// sequences, mappings and relations reads back through seca to an equal value.
#include <string>
#include <vector>

#include "translator_support.h"

namespace {

using translator_test::holds;
using translator_test::notation;
using translator_test::translate;

// expression: interpreter text building a value; its notation must translate back to it.
void check_round_trip(const std::string& expression) {
    // The value goes through the writer and then seca, and the translation is compared with the
    // expression by the interpreter's own equal. The expression is evaluated again for that, so it
    // must give an equal value each time. A failed assertion leaves only this helper, and the
    // caller goes on with its next expression.
    SCOPED_TRACE(expression);
    Node* value = libkxevalstr(expression.c_str());
    ASSERT_NE(value, KX_NONE);
    const std::string written = notation(value);
    const auto t = translate(written);
    ASSERT_EQ(t.status, 0) << "notation: " << written;
    EXPECT_TRUE(holds("(equal " + expression + " " + t.text + ")"))
        << "notation: " << written << "translation: " << t.text;
}

TEST(RoundTrip, ScalarsAndFlatCollections) {
    // The integers reach both ends of the 32-bit range: 2147483647, and -2147483648 as 0 -
    // 2147483647 - 1.
    const char* const values[] = {
        "0", "-5", "2147483647", "(sub (sub 0 2147483647) 1)", "()",
        "(makeset 1 (sub 0 2) 3)", "(list (sub 0 1) (sub 0 2))", "(makeset (sub 0 1) (sub 0 2))",
        "(makeff (1 (sub 0 2)) ((sub 0 3) 4))", "(makerel ((sub 0 1) 2) ((sub 0 1) (sub 0 3)))",
        "(inseg 30)",
    };
    for (const char* v : values) check_round_trip(v);
}

// Every kind of value inside every kind of collection, at each place there.
TEST(RoundTrip, EveryKindInsideEveryKind) {
    const std::vector<std::string> inner = {
        "(sub 0 1)", "()", "(makeset 2 (sub 0 3))", "(list (sub 0 4) ())",
        "(makeff (5 (sub 0 6)) (7 8))", "(makerel ((sub 0 9) 10) ((sub 0 9) 11))",
    };
    // The unary plus turns each lambda into a plain function pointer; without it the four closures
    // have different types and auto cannot deduce the list. The mapping builder uses 0 as its
    // second key because no inner value is 0, and makeff refuses equal keys.
    const auto builders = {
        +[](const std::string& a, const std::string& b) { return "(makeset " + a + " " + b + ")"; },
        +[](const std::string& a, const std::string& b) { return "(list " + a + " " + b + ")"; },
        +[](const std::string& a, const std::string& b) { return "(makeff (" + a + " " + b + ") (0 " + a + "))"; },
        +[](const std::string& a, const std::string& b) { return "(makerel (" + a + " " + b + ") (" + b + " " + a + "))"; },
    };
    for (const auto& build : builders) {
        // The pairs include a value with itself, where the set and the relation shrink to one
        // element: 4 builders by 6 by 6 values make 144 round trips.
        for (const auto& a : inner) {
            for (const auto& b : inner) check_round_trip(build(a, b));
        }
    }
}

TEST(RoundTrip, DeepNestings) {
    check_round_trip("(list (list (list (list 1))))");
    check_round_trip("(makeset (makeset (makeset (makeset))))");
    // Here collections stand as keys as well as values, and a whole mapping is itself the key of
    // another.
    check_round_trip("(makeff ((makeff ((list (sub 0 1)) (makerel (1 2)))) (makeset (list) (sub 0 2))))");
    check_round_trip("(makerel ((makeset (list 1 (sub 0 1))) (makeff (1 (list (makeset 2)))))"
                     " ((list (makerel (3 4))) (sub 0 5)))");
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Registered before the run because check_round_trip evaluates interpreter text from the first
    // test on.
    testing::AddGlobalTestEnvironment(new translator_test::Interpreter);
    return RUN_ALL_TESTS();
}
