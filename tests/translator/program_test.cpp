// program_test.cpp - the seca program: a whole source into a file that load
// reads, or a refusal on standard error as FILE:LINE:COLUMN: message with no
// output file left; and the refusals of the library for the same texts.
#include <string>
#include <vector>

#include "program_runner.h"
#include "translator_support.h"

namespace {

using translator_test::holds;
using translator_test::read_file;
using translator_test::run_seca;
using translator_test::ScratchDir;
using translator_test::translate;
using translator_test::write_file;

using Names = std::vector<std::string>;

// The sample is translated and then judged by what it does once loaded: the checks after the load
// ask the interpreter for values and do not compare the written text, which OneLinePerStatement
// does for small sources.
TEST(Program, WritesASourceThatLoadReads) {
    ScratchDir dir;
    const auto run = run_seca({TRANSLATOR_FIXTURES "/sample.ntn", "sample.sx"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The fixture lies outside the scratch directory, so the output must be the only name there; a
    // leftover working file would fail this too.
    EXPECT_EQ(dir.names(), Names{"sample.sx"});
    // The path carries the scratch directory because the load is evaluated by this test's own
    // interpreter, not by the seca run that was handed the directory. The load is asserted, since
    // the checks below need the definitions it makes.
    ASSERT_NE(libkxevalstr(("(load \"" + dir / "sample.sx" + "\")").c_str()), KX_NONE);
    EXPECT_TRUE(holds("(equal (square 12) 144)"));
    EXPECT_TRUE(holds("(equal evens (makeset 2 4 6 8 10))"));
    EXPECT_TRUE(holds("(equal (pairs (makeset 2 3)) (makeff (2 4) (3 9)))"));
    EXPECT_TRUE(holds("(equal (list (sign -4) (sign 0) (sign 9)) (list -1 0 1))"));
    EXPECT_TRUE(holds("(equal (ap table 2) (quote two))"));
}

// A statement becomes one line however the source is laid out: the set written over two lines
// comes out as one, and comments vanish. An empty statement, as between the semicolons of ";;",
// writes nothing, and the last semicolon may be left out. A source without statements succeeds and
// gives an empty file.
TEST(Program, OneLinePerStatement) {
    const struct {
        const char* source;
        const char* written;
    } cases[] = {
        {"def a = 1;; -- note\n a + 1;\n", "(def a 1)\n(add a 1)\n"},
        {"1; 2; 3", "1\n2\n3\n"},
        {"{ 1,\n  2 }", "(makeset 1 2)\n"},
        {"", ""},
        {";;\n-- only a comment", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ScratchDir dir;
        write_file(dir / "in.ntn", c.source);
        const auto run = run_seca({"in.ntn", "out.sx"}, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(dir / "out.sx"), c.written);
    }
}

// Each kind of refusal: where it is reported and with what message, by the
// program; the library refuses the same text with an empty output.
TEST(Refusal, ReportedAtItsPlaceAndNothingWritten) {
    // The 101 characters are counted between the quotes; the report points at the opening quote.
    const std::string long_string = "\"" + std::string(101, 's') + "\"";
    const std::string long_name = std::string(100, 'a');
    // The report at column 201 is the innermost opening parenthesis, so the 200 before it are
    // accepted first.
    const std::string deep = std::string(201, '(') + "1" + std::string(201, ')');
    // Lines and columns count from 1. End of input is placed one past the last character: "if a
    // then" has 9 characters, so its report says column 10. The file name is left out here because
    // the loop puts it in front.
    const struct {
        std::string text;
        const char* report;
    } cases[] = {
        {"a # b", "1:3: unexpected character '#'"},
        {"x +\n  \xe9", "2:3: unexpected character '\\xe9'"},
        {"1 +\n\"abc", "2:1: unterminated string"},
        {"\"ab\ncd\"", "1:1: unterminated string"},
        {"\"ok\" + \"\\18\"", "1:9: invalid octal escape"},
        {long_string, "1:1: string too long"},
        {"12a", "1:1: badly formed number"},
        {"2147483648", "1:1: integer out of range"},
        {"f(1,\n  -2147483649)", "2:3: integer out of range"},
        {long_name, "1:1: name too long"},
        {"' x", "1:1: expected a name after the quote mark"},
        {"a < b < c", "1:7: comparisons do not chain"},
        {"x in S = true", "1:8: comparisons do not chain"},
        {"if a then", "1:10: expected an expression but found end of input"},
        {"if a b", "1:6: expected 'then' but found 'b'"},
        {"(a, b", "1:6: expected ')' but found end of input"},
        {"a + not b", "1:5: expected an expression but found 'not'"},
        {"()", "1:2: expected an expression but found ')'"},
        {"{ 1, }", "1:6: expected an expression but found '}'"},
        {"{ 1, 2 | x in S }", "1:8: expected '}' but found '|'"},
        {"< 1 < 2 >", "1:10: expected '>' but found end of input"},
        {"< x | x in S where x > 1 >", "1:24: expected ';' but found '1'"},
        {"[ 1 ]", "1:5: expected '->' or '<->' but found ']'"},
        {"[ 1 -> 2, 3 <-> 4 ]", "1:13: expected '->' but found '<->'"},
        {"{ x | 1 in S }", "1:7: expected a name but found '1'"},
        {"{ x | x = S }", "1:9: expected 'in' but found '='"},
        {"let x = 1 y", "1:11: expected 'in' but found 'y'"},
        {"let x = a not in S in x", "1:11: expected 'in' but found 'not'"},
        {"forall x in S x", "1:15: expected ':' but found 'x'"},
        {"fun x -> x", "1:5: expected '(' but found 'x'"},
        {"def if = 1", "1:5: expected a name but found 'if'"},
        {"def f(x) x", "1:10: expected '=' but found 'x'"},
        {"f(a b)", "1:5: expected ')' but found 'b'"},
        {deep, "1:201: nesting too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto library = translate(c.text);
        // The library gives no position, so only the refusal and the empty text are checked on
        // this side.
        EXPECT_NE(library.status, 0);
        EXPECT_EQ(library.text, "");

        ScratchDir dir;
        write_file(dir / "in.ntn", c.text);
        const auto run = run_seca({"in.ntn", "out.sx"}, dir.path());
        EXPECT_NE(run.status, 0);
        // The whole of standard error is compared, so a second message after the first would fail.
        EXPECT_EQ(run.err, std::string("in.ntn:") + c.report + "\n");
        EXPECT_EQ(dir.names(), Names{"in.ntn"});
    }
}

TEST(Refusal, OfALaterStatementRefusesTheWholeSource) {
    ScratchDir dir;
    write_file(dir / "in.ntn", "def good = 1;\ndef also = 2;\n\ndef bad = 1 2;\n");
    write_file(dir / "out.sx", "(def stale 1)\n");  // from an earlier run: must not be loaded instead
    const auto run = run_seca({"in.ntn", "out.sx"}, dir.path());
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err, "in.ntn:4:13: expected ';' but found '2'\n");
    // The output file existed before the run, so its absence shows that a refusal removes it.
    EXPECT_EQ(dir.names(), Names{"in.ntn"});
}

// The message repeats the argument character for character: "./sub//bad.ntn" keeps its leading dot
// and its double slash.
TEST(Refusal, NamesTheFileAsGiven) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "sub");
    write_file(dir / "sub/bad.ntn", "1 +");
    const std::string absolute = dir / "sub/bad.ntn";
    for (const std::string& given : {std::string("./sub//bad.ntn"), absolute}) {
        const auto run = run_seca({given, "out.sx"}, dir.path());
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err, given + ":1:4: expected an expression but found end of input\n");
    }
}

TEST(Refusal, UnreadableSource) {
    ScratchDir dir;
    const auto run = run_seca({"absent.ntn", "out.sx"}, dir.path());
    EXPECT_NE(run.status, 0);
    // Only the file name is looked for, which leaves the rest of the message free to change.
    EXPECT_NE(run.err.find("absent.ntn"), std::string::npos) << run.err;
    EXPECT_EQ(dir.names(), Names{});
}

TEST(Program, WrongUsage) {
    ScratchDir dir;
    // The input exists, so the calls with one and three arguments fail for their number of
    // arguments and not for a missing source.
    write_file(dir / "in.ntn", "1");
    for (const auto& args : {Names{}, Names{"in.ntn"}, Names{"in.ntn", "out.sx", "more"}}) {
        const auto run = run_seca(args, dir.path());
        // Wrong usage has a fixed status of 2, while the refusal tests ask only for a status other
        // than 0.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "usage: seca IN OUT\n");
        EXPECT_EQ(dir.names(), Names{"in.ntn"});
    }
}

// The output buffer bounds one statement for the library, not a file.
TEST(Program, NoSizeLimitOfItsOwn) {
    std::string source = "def big = {";
    for (int i = 1; i <= 3000; ++i) source += " " + std::to_string(i);
    source += " };\n";
    for (int i = 0; i < 2000; ++i) source += "def d" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    // The text up to the first semicolon is the 3000-element definition alone. The library must
    // refuse it while the program accepts the same text below, so the refusal comes from its size
    // and not from its syntax. If the buffer grows, the set must grow too for this to hold.
    ASSERT_NE(translate(source.substr(0, source.find(';'))).status, 0);

    ScratchDir dir;
    write_file(dir / "in.ntn", source);
    const auto run = run_seca({"in.ntn", "out.sx"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(libkxevalstr(("(load \"" + dir / "out.sx" + "\")").c_str()), KX_NONE);
    EXPECT_TRUE(holds("(equal big (inseg 3000))"));
    // d1999 is the last statement of the source, so this shows that the output was written and
    // loaded to its end.
    EXPECT_TRUE(holds("(equal d1999 1999)"));
}

// Empty statements, which the program skips, are refused here, so "1;;" fails although "1;"
// passes. A single closing semicolon and a comment after it are allowed, and the text comes back
// without the newline that the program adds.
TEST(Library, TakesExactlyOneStatement) {
    for (const char* refused : {"", ";", "1; 2", "1;;", "; 1", "1 2"}) {
        const auto t = translate(refused);
        EXPECT_NE(t.status, 0) << refused;
        EXPECT_EQ(t.text, "") << refused;
    }
    EXPECT_EQ(translate("1;").text, "1");
    EXPECT_EQ(translate("def v = 1; -- done").text, "(def v 1)");
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The environment has to be registered before RUN_ALL_TESTS, which starts the interpreter once
    // ahead of the first test. GoogleTest takes ownership of the object, so it is not deleted
    // here.
    testing::AddGlobalTestEnvironment(new translator_test::Interpreter);
    return RUN_ALL_TESTS();
}
