// notation_test.cpp - notation texts, the exact S-expression seca makes of
// each, and the value the interpreter gives it, compared with an expected
// value written independently in the interpreter's syntax.
#include "translator_support.h"

namespace {

using translator_test::holds;
using translator_test::translate;

// Tables of cases drive the checks here: each row's notation goes through translate, the resulting
// text is compared character for character, and then that same text is evaluated inside an (equal
// ...) expression against the row's expected value. The two checks cover each other, since the
// text pins down the grouping and the value shows that the grouping means what was intended. The
// interpreter is shared by the whole process, so the names set up before the first test stay
// defined for the later ones, and main has to register the interpreter environment before any test
// runs.
struct Case {
    const char* notation;
    // Compared byte for byte, so spacing and number spelling count: 007 must come out as 7.
    const char* sexp;
    const char* value;  // an interpreter expression equal to the translation's value
};

// Names the cases use: n is 5, S is {1, 2, 3}, zero() is 0.
class Notation : public testing::Test {
protected:
    // googletest calls this once, before the suite's first test. A failed ASSERT returns at once
    // and leaves the names after it undefined, so the cases using them would fail as well.
    static void SetUpTestSuite() {
        ASSERT_NE(libkxevalstr("(def n 5)"), KX_NONE);
        ASSERT_NE(libkxevalstr("(def S (makeset 1 2 3))"), KX_NONE);
        // The word lambda and the parameter list follow the name directly, the same shape the
        // cases below expect seca to produce for a def with parameters.
        ASSERT_NE(libkxevalstr("(def zero lambda () 0)"), KX_NONE);
    }

    // A failed ASSERT leaves only this function, so the caller's loop goes on with its next row.
    static void check(const Case& c) {
        SCOPED_TRACE(c.notation);
        const auto t = translate(c.notation);
        // Stops here on a refusal, because there would be no translation to put into the
        // expression below.
        ASSERT_EQ(t.status, 0);
        // EXPECT rather than ASSERT, so a text mismatch still lets the value check run and shows
        // whether the meaning changed too.
        EXPECT_EQ(t.text, c.sexp);
        // Evaluates the text seca returned, not the expected one. For 1 + 2 * 3 the interpreter
        // gets (equal (add 1 (mul 2 3)) 7).
        EXPECT_TRUE(holds(std::string("(equal ") + t.text + " " + c.value + ")")) << "value of " << t.text;
    }
};

TEST_F(Notation, EveryFormOfTheIssue) {
    // Where possible the value column reaches the result by other operators, as with (inseg 2) for
    // { 1, 2 }. In a comprehension the where condition lands in the last from: { x * y | x in S, y
    // in S where y > x } keeps the pairs (1, 2), (1, 3) and (2, 3), giving 2, 3 and 6.
    const Case cases[] = {
        {"42", "42", "(add 40 2)"},
        {"-7", "-7", "(sub 0 7)"},
        {"\"say \\\"hi\\\"\\n\"", "\"say \\\"hi\\\"\\n\"", "(strcat \"say \\\"hi\\\"\" (chr 10))"},
        {"'abc", "(quote abc)", "(strsym \"abc\")"},
        {"n", "n", "5"},
        {"true", "true", "(eq 1 1)"},
        {"false", "false", "(eq 1 2)"},
        {"nil", "nil", "(list)"},
        {"{ }", "(makeset)", "nil"},
        {"{ 1, 2 }", "(makeset 1 2)", "(inseg 2)"},
        {"{ 1 2 }", "(makeset 1 2)", "(inseg 2)"},
        {"< 1, 2 >", "(list 1 2)", "(cons 1 (cons 2 nil))"},
        {"( 1, 2 )", "(list 1 2)", "(cons 1 (cons 2 nil))"},
        {"( n )", "n", "5"},
        {"[ 1 -> 2, 3 -> 4 ]", "(makeff (1 2) (3 4))", "(ff x (makeset 1 3) (add x 1))"},
        {"[ 1 <-> 2 ]", "(makerel (1 2))", "(rel (list x (add x 1)) (from x (makeset 1)))"},
        {"max(3, 4)", "(max 3 4)", "4"},
        {"zero()", "(zero)", "0"},
        {"7 + 2", "(add 7 2)", "9"},
        {"7 - 2", "(sub 7 2)", "5"},
        {"7 * 2", "(mul 7 2)", "14"},
        {"7 / 2", "(div 7 2)", "3"},
        {"7 mod 2", "(rem 7 2)", "1"},
        {"-n", "(sub 0 n)", "-5"},
        {"1 = 1", "(equal 1 1)", "true"},
        {"1 /= 1", "(nequal 1 1)", "false"},
        {"1 < 2", "(lt 1 2)", "true"},
        {"2 <= 2", "(leq 2 2)", "true"},
        {"1 > 2", "(gt 1 2)", "false"},
        {"1 >= 2", "(geq 1 2)", "false"},
        {"2 in S", "(member 2 S)", "true"},
        {"2 not in S", "(not (member 2 S))", "false"},
        {"{ 1 } subset S", "(subset (makeset 1) S)", "true"},
        {"S union { 4 }", "(union S (makeset 4))", "(inseg 4)"},
        {"S inter { 2, 9 }", "(intersection S (makeset 2 9))", "(makeset 2)"},
        {"S \\ { 1 }", "(difference S (makeset 1))", "(makeset 2 3)"},
        {"< 1 > ++ < 2 >", "(append (list 1) (list 2))", "(cons 1 (cons 2 nil))"},
        {"not false", "(not false)", "true"},
        {"true and false", "(and true false)", "false"},
        {"false or true", "(or false true)", "true"},
        {"if 1 < 2 then 'yes else 'no", "(if (lt 1 2) (quote yes) (quote no))", "(strsym \"yes\")"},
        {"if false then 1", "(if false 1)", "(strsym \"NIL\")"},
        {"let x = 1, y = 2 in x + y", "(let ((x 1) (y 2)) (add x y))", "3"},
        {"{ x * y | x in S, y in S where y > x }", "(set (mul x y) (from x S) (from y S (gt y x)))",
         "(makeset 2 3 6)"},
        {"< x | x in S where (x /= 2) >", "(seq x (from x S (nequal x 2)))", "(cons 1 (cons 3 nil))"},
        {"[ x -> x * x | x in S ]", "(ff1 (list x (mul x x)) (from x S))", "(makeff (1 1) (2 4) (3 9))"},
        {"[ x <-> x + 1 | x in S where x < 2 ]", "(rel (list x (add x 1)) (from x S (lt x 2)))",
         "(makerel (1 2))"},
        {"forall x in S : x > 0", "(ALL x S (gt x 0))", "true"},
        {"exists x in S : x > 2", "(EXIST x S (gt x 2))", "true"},
        {"exists1 x in S : x > 1", "(EXIST1 x S (gt x 1))", "false"},
        {"(fun (x, y) -> x * y)(6, 7)", "((lambda (x y) (mul x y)) 6 7)", "42"},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(Notation, SignsAndElementBoundaries) {
    // Between elements, spacing decides what a minus does: { 5 -2 } has two elements, while { 5 -
    // 2 } and {5-2} have one, 3. Outside brackets n -2 is still a subtraction. In a map the arrows
    // matter as well: [ n -1 -> 3 ] has the single key 4, because splitting would leave n without
    // an arrow. A < opens a sequence if a matching > follows, and otherwise compares.
    const Case cases[] = {
        {"n - 2", "(sub n 2)", "3"},
        {"n-2", "(sub n 2)", "3"},
        {"n -2", "(sub n 2)", "3"},
        {"n - -2", "(sub n -2)", "7"},
        {"- 2", "(sub 0 2)", "-2"},
        {"max(-2, -3)", "(max -2 -3)", "-2"},
        {"-2147483648", "-2147483648", "(sub (sub 0 2147483647) 1)"},
        {"007", "7", "7"},
        {"{ 5 -2 }", "(makeset 5 -2)", "(makeset 5 (sub 0 2))"},
        {"{ 5 - 2 }", "(makeset (sub 5 2))", "(makeset 3)"},
        {"{5-2}", "(makeset (sub 5 2))", "(makeset 3)"},
        {"< 5 -2 -3 >", "(list 5 -2 -3)", "(cons 5 (cons (sub 0 2) (cons (sub 0 3) nil)))"},
        {"[ 1 -> 5 -2 -> 3 ]", "(makeff (1 5) (-2 3))", "(makeff (1 5) ((sub 0 2) 3))"},
        {"[ n -1 -> 3 ]", "(makeff ((sub n 1) 3))", "(makeff (4 3))"},
        {"{ n (2, 3) }", "(makeset n (list 2 3))", "(makeset 5 (cons 2 (cons 3 nil)))"},
        {"{ max(2, 3) }", "(makeset (max 2 3))", "(makeset 3)"},
        {"max (3, 4)", "(max 3 4)", "4"},
        {"(fun (f) -> f)(max)(3, 4)", "(((lambda (f) f) max) 3 4)", "4"},
        {"{ 1 'a \"s\" n }", "(makeset 1 (quote a) \"s\" n)", "(makeset 1 (strsym \"a\") \"s\" 5)"},
        {"{ 1 < 2 > }", "(makeset 1 (list 2))", "(makeset 1 (cons 2 nil))"},
        {"{ 1 < 2 }", "(makeset (lt 1 2))", "(makeset true)"},
        {"{ 1 < 2, 3 > 2 }", "(makeset 1 (list 2 3) 2)", "(makeset 1 2 (cons 2 (cons 3 nil)))"},
        {"[ 1 -> 2 < 3 > -> 4 ]", "(makeff (1 2) ((list 3) 4))", "(makeff (1 2) ((cons 3 nil) 4))"},
        {"[ 1 -> 2 < 3 ]", "(makeff (1 (lt 2 3)))", "(makeff (1 true))"},
        {"< 1 < 2 > >", "(list 1 (list 2))", "(cons 1 (cons (cons 2 nil) nil))"},
        {"< (1 > 0), 2 >", "(list (gt 1 0) 2)", "(cons true (cons 2 nil))"},
        {"< x | x in S where (x > 1) >", "(seq x (from x S (gt x 1)))", "(cons 2 (cons 3 nil))"},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(Notation, PrecedenceAndReach) {
    // Some rows rest on the text alone, since another grouping has the same value: if false then 1
    // else 2 + 1 gives 3 whether or not the addition belongs to the else branch. Others differ in
    // value too: 10 - 3 - 2 is 5 grouped from the left and 9 from the right. Bodies reach as far
    // right as they can, so the forall row tests both comparisons and is false at x = 3.
    const Case cases[] = {
        {"1 + 2 * 3", "(add 1 (mul 2 3))", "7"},
        {"10 - 3 - 2", "(sub (sub 10 3) 2)", "5"},
        {"- n * 2", "(mul (sub 0 n) 2)", "-10"},
        {"-max(1, 2)", "(sub 0 (max 1 2))", "-2"},
        {"S union S inter { 1 }", "(union S (intersection S (makeset 1)))", "S"},
        {"2 in S union { 4 }", "(member 2 (union S (makeset 4)))", "true"},
        {"1 < 2 and 2 < 3 or false", "(or (and (lt 1 2) (lt 2 3)) false)", "true"},
        {"true or false and false", "(or true (and false false))", "true"},
        {"false and true and true", "(and (and false true) true)", "false"},
        {"not 1 = 2", "(not (equal 1 2))", "true"},
        {"not not true", "(not (not true))", "true"},
        {"if false then 1 else 2 + 1", "(if false 1 (add 2 1))", "3"},
        {"1 + if true then 1 else 2", "(add 1 (if true 1 2))", "2"},
        {"let x = (2 in S) in x", "(let ((x (member 2 S))) x)", "true"},
        {"let x = 1 in let y = x + 1 in y * 10", "(let ((x 1)) (let ((y (add x 1))) (mul y 10)))", "20"},
        {"forall x in S : x > 0 and x < 3", "(ALL x S (and (gt x 0) (lt x 3)))", "false"},
        {"(fun (x) -> x + 1)(1) * 3", "(mul ((lambda (x) (add x 1)) 1) 3)", "6"},
        {"{ x | x in S union { 4 } where x > 2 }", "(set x (from x (union S (makeset 4)) (gt x 2)))",
         "(makeset 3 4)"},
        {"< >", "(list)", "nil"},
        {"[ ]", "(makeff)", "nil"},
        {"'if", "(quote if)", "(strsym \"if\")"},
        {"UNION({ S, { 4 } })", "(UNION (makeset S (makeset 4)))", "(inseg 4)"},
        {"n + 1; -- five and one", "(add n 1)", "6"},
        {"-- a comment first\n n", "n", "5"},
        {"\"\\101\\q\"", "\"\\101\\q\"", "(strcat (chr 65) \"q\")"},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(Notation, DefinitionsTakeEffect) {
    // A def is run for its effect, so its result is not compared; probe is a separate expression
    // that uses the new name afterwards.
    const struct {
        const char* notation;
        const char* sexp;
        const char* probe;
        const char* value;
    } cases[] = {
        {"def square(x) = x * x", "(def square lambda (x) (mul x x))", "(square 7)", "49"},
        {"def answer = 6 * 7;", "(def answer (mul 6 7))", "answer", "42"},
        {"def seven() = 7", "(def seven lambda () 7)", "(seven)", "7"},
        {"def pairs(A, B) = { (a, b) | a in A, b in B where a < b }",
         "(def pairs lambda (A B) (set (list a b) (from a A) (from b B (lt a b))))", "(pairs S S)",
         "(makeset (list 1 2) (list 1 3) (list 2 3))"},
    };
    // The ASSERTs sit in the test body itself, so unlike in check a fatal failure skips the
    // remaining rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notation);
        const auto t = translate(c.notation);
        ASSERT_EQ(t.status, 0);
        EXPECT_EQ(t.text, c.sexp);
        // Must come before the probe, which needs the name defined. The definition stays in the
        // interpreter afterwards, so a new row should not redefine n, S or zero, which other tests
        // rely on.
        ASSERT_NE(libkxevalstr(t.text.c_str()), KX_NONE);
        EXPECT_TRUE(holds(std::string("(equal ") + c.probe + " " + c.value + ")"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Registered before RUN_ALL_TESTS so that its set-up precedes SetUpTestSuite, which already
    // evaluates definitions. googletest takes ownership of the object, so it must not be deleted
    // here.
    testing::AddGlobalTestEnvironment(new translator_test::Interpreter);
    return RUN_ALL_TESTS();
}
