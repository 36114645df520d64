// bridge_test.cpp - the bridge as a host uses it: through velapi.h only.
// Each test runs in a process of its own, so each starts the bridge itself.
#include <gtest/gtest.h>
#include <velapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the bridge through its C exports and compares statuses and buffer texts with exact
// expectations. The helpers run one evaluation or one whole list walk into a guarded buffer and
// hand back the text. A test starts the bridge with velInit on this model, which supplies names
// such as square, table, names and links, and then evaluates or walks. Walks carry state inside
// the bridge between calls: VEL_FIRST evaluates a text and begins one, VEL_NEXT continues it, and
// a new velInit drops it.
const std::string kModel = std::string(KX_BRIDGE_DATA) + "/model.kx";

// An out buffer of the promised size with a guard behind it that no export
// may touch.
class OutBuffer {
public:
    // The '#' filler makes a stray write into the guard visible, and also a missing terminator,
    // since no zero byte is there beforehand.
    OutBuffer() : bytes_(VEL_TEXT_SIZE + kGuard, '#') {}
    char* data() { return bytes_.data(); }
    std::string text() const { return std::string(bytes_.data()); }
    bool guard_intact() const {
        for (std::size_t i = VEL_TEXT_SIZE; i < bytes_.size(); ++i)
            if (bytes_[i] != '#') return false;
        // The terminator must lie within the promised size; text() depends on it to stop reading.
        return std::memchr(bytes_.data(), '\0', VEL_TEXT_SIZE) != nullptr;
    }
private:
    static constexpr std::size_t kGuard = 64;
    std::vector<char> bytes_;
};

// The status is VEL_DONE even when the evaluation fails: the failure arrives as the text
// VEL_EVALUATION_FAILED, so callers compare the returned string.
std::string eval_text(const char* text) {
    OutBuffer out;
    EXPECT_EQ(kxtEval(text, out.data()), VEL_DONE);
    EXPECT_TRUE(out.guard_intact());
    return out.text();
}

std::string notation_eval(const char* text) {
    OutBuffer out;
    EXPECT_EQ(velEval(text, out.data()), VEL_DONE);
    EXPECT_TRUE(out.guard_intact());
    return out.text();
}

// Walks a whole list from mode 3 to status 5.
std::vector<std::string> walk_list(const char* text) {
    std::vector<std::string> items;
    OutBuffer out;
    // The text is evaluated on the first call only; VEL_NEXT ignores it. Any status but VEL_DONE
    // ends the loop, so a failed first call gives an empty vector.
    for (int status = kxtList(text, out.data(), VEL_FIRST); status == VEL_DONE;
         status = kxtList(text, out.data(), VEL_NEXT))
        items.push_back(out.text());
    return items;
}

bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The length comes from the lead byte: 0xC3 >> 5 is 6, so two bytes. A stray continuation
        // byte such as 0xA9 matches no pattern and gives 0, which is refused.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the text fails here, which is what the truncation test
        // relies on.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST(Bridge, EveryExportButInitWaitsForInit) {
    char out[16] = "untouched";
    char out2[16] = "untouched";
    EXPECT_EQ(velEval("1", out), VEL_NOT_INITIALISED);
    EXPECT_EQ(kxtEval("1", out), VEL_NOT_INITIALISED);
    EXPECT_EQ(kxtList("(list \"a\")", out, VEL_FIRST), VEL_NOT_INITIALISED);
    EXPECT_EQ(kxtPair("table", out, out2, VEL_FIRST), VEL_NOT_INITIALISED);
    // A refused call must leave the caller's buffers as they were, not even emptied.
    EXPECT_STREQ(out, "untouched");
    EXPECT_STREQ(out2, "untouched");
    EXPECT_EQ(velInit(kModel.c_str()), VEL_DONE);
    EXPECT_EQ(eval_text("(square 7)"), "49 \n");
}

TEST(Bridge, InitOnAFailingModelKeepsWhatLoadedBeforeTheError) {
    const std::string failing = std::string(KX_BRIDGE_DATA) + "/failing.kx";
    testing::internal::CaptureStderr();
    // An error inside the model does not fail the start-up: the status stays VEL_DONE and the
    // message goes to stderr.
    EXPECT_EQ(velInit(failing.c_str()), VEL_DONE);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("error: bad argument type"), std::string::npos) << err;
    EXPECT_EQ(eval_text("before"), "1 \n");
    // A name without a value prints as the empty notation, which shows that this definition was
    // not reached.
    EXPECT_EQ(eval_text("after"), " {}\n");
    EXPECT_EQ(velInit(nullptr), VEL_DONE);  // no file at all
    EXPECT_EQ(eval_text("(add 1 2)"), "3 \n");
    EXPECT_EQ(eval_text("before"), " {}\n") << "a new start-up forgets the old model";
}

TEST(Bridge, KxtEvalGivesTheNotationOrTheErrorText) {
    velInit(kModel.c_str());
    EXPECT_EQ(eval_text("(makeset 1 2 3)"), "{ 1  2  3 }\n");
    EXPECT_EQ(eval_text("table"), "[ k -> v \n  k2 -> v2 ]\n");
    EXPECT_EQ(eval_text("(add 1 2) (add 3 4)"), "3 \n") << "only the first expression is read";
    testing::internal::CaptureStderr();
    EXPECT_EQ(eval_text("(add 1 \"x\")"), VEL_EVALUATION_FAILED);
    EXPECT_EQ(eval_text("(add 1"), VEL_EVALUATION_FAILED);
    EXPECT_EQ(eval_text(nullptr), VEL_EVALUATION_FAILED);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(eval_text("(square 3)"), "9 \n") << "usable after errors";
    // A null out buffer discards only the result text; the definition still takes effect, as the
    // next line shows.
    EXPECT_EQ(kxtEval("(def into-nothing 5)", nullptr), VEL_DONE);
    EXPECT_EQ(eval_text("into-nothing"), "5 \n");
}

TEST(Bridge, InputThatDoesNotFitIsRefusedWhole) {
    velInit(kModel.c_str());
    // (def marker 1) followed by blanks up to the given length.
    auto padded = [](std::size_t length) {
        std::string text = "(def marker 1)";
        text.resize(length, ' ');
        return text;
    };
    // The limit counts the terminator: VEL_INPUT_SIZE characters are refused, one fewer is
    // accepted below.
    EXPECT_EQ(eval_text(padded(VEL_INPUT_SIZE).c_str()), VEL_EVALUATION_FAILED);
    EXPECT_EQ(eval_text("marker"), " {}\n") << "a refused text is not evaluated in part";
    OutBuffer out;
    EXPECT_EQ(kxtList(padded(VEL_INPUT_SIZE).c_str(), out.data(), VEL_FIRST), VEL_FAILED);
    EXPECT_EQ(notation_eval(std::string(VEL_INPUT_SIZE, '1').c_str()), VEL_TRANSLATION_REFUSED);
    EXPECT_EQ(eval_text(padded(VEL_INPUT_SIZE - 1).c_str()), "marker \n");
    EXPECT_EQ(eval_text("marker"), "1 \n");
}

TEST(Bridge, ResultThatDoesNotFitIsCutAtACharacterBoundary) {
    velInit(kModel.c_str());
    const std::string numbers = eval_text("(inseg 5000)");
    // One-byte characters fill the buffer completely, leaving one byte for the terminator.
    EXPECT_EQ(numbers.size(), VEL_TEXT_SIZE - 1u);
    EXPECT_EQ(numbers.rfind("{ 1  2  3 ", 0), 0u);
    // Two-byte characters, placed so that the buffer's end falls inside one.
    const std::string accents = eval_text("(seq \"\303\251\" (from x (inseg 5000)))");
    EXPECT_TRUE(valid_utf8(accents));
    EXPECT_GE(accents.size(), VEL_TEXT_SIZE - 4u);
    // A length of VEL_TEXT_SIZE - 1 would mean that the cut fell between characters and the
    // boundary case went untested. Being shorter shows that a split character was dropped whole.
    EXPECT_LT(accents.size(), VEL_TEXT_SIZE - 1u);
    // An element whose text is longer than the buffer, through a walk.
    OutBuffer out;
    ASSERT_EQ(kxtList("(list (inseg 5000))", out.data(), VEL_FIRST), VEL_DONE);
    EXPECT_TRUE(out.guard_intact());
    EXPECT_EQ(out.text().size(), VEL_TEXT_SIZE - 1u);
}

TEST(Bridge, ListWalkStepByStep) {
    velInit(kModel.c_str());
    OutBuffer out;
    EXPECT_EQ(kxtList("names", out.data(), VEL_FIRST), VEL_DONE);
    EXPECT_EQ(out.text(), "a");
    EXPECT_EQ(kxtList("ignored", out.data(), VEL_NEXT), VEL_DONE);
    EXPECT_EQ(out.text(), "b");
    EXPECT_EQ(kxtList("", out.data(), VEL_NEXT), VEL_NO_ELEMENT);
    // The end of a walk is lasting: asking again gives the same status.
    EXPECT_EQ(kxtList("", out.data(), VEL_NEXT), VEL_NO_ELEMENT);
    // Elements that are not strings come as their notation.
    EXPECT_EQ(walk_list("(list 1 (makeset 2 3) \"s t\" (quote sym) nil (makeff (1 2)))"),
              (std::vector<std::string>{"1", "{ 2  3 }", "s t", "sym", "{}", "[ 1 -> 2 ]"}));
}

TEST(Bridge, ListWalkStatuses) {
    velInit(kModel.c_str());
    OutBuffer out;
    EXPECT_EQ(kxtList("", out.data(), VEL_NEXT), VEL_NO_ELEMENT) << "no walk begun";
    // A value that is no list, or an empty one, gives VEL_NO_ELEMENT; VEL_FAILED is for a text
    // that could not be evaluated.
    EXPECT_EQ(kxtList("table", out.data(), VEL_FIRST), VEL_NO_ELEMENT);
    EXPECT_EQ(kxtList("nil", out.data(), VEL_FIRST), VEL_NO_ELEMENT);
    EXPECT_EQ(kxtList("5", out.data(), VEL_FIRST), VEL_NO_ELEMENT);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kxtList("(add 1 \"x\")", out.data(), VEL_FIRST), VEL_FAILED);
    testing::internal::GetCapturedStderr();
    char untouched[8] = "same";
    // A mode that is neither first nor next reports VEL_DONE and writes nothing.
    EXPECT_EQ(kxtList("names", untouched, 7), VEL_DONE);
    EXPECT_STREQ(untouched, "same");
    // A refused first call leaves the walk in progress where it was.
    ASSERT_EQ(kxtList("(list \"p\" \"q\")", out.data(), VEL_FIRST), VEL_DONE);
    EXPECT_EQ(kxtList("table", out.data(), VEL_FIRST), VEL_NO_ELEMENT);
    EXPECT_EQ(kxtList("", out.data(), VEL_NEXT), VEL_DONE);
    EXPECT_EQ(out.text(), "q");
}

TEST(Bridge, PairWalks) {
    velInit(kModel.c_str());
    OutBuffer left, right;
    std::vector<std::string> pairs;
    for (int status = kxtPair("table", left.data(), right.data(), VEL_FIRST); status == VEL_DONE;
         status = kxtPair("", left.data(), right.data(), VEL_NEXT))
        pairs.push_back(left.text() + "=" + right.text());
    EXPECT_EQ(pairs, (std::vector<std::string>{"k=v", "k2=v2"}));
    ASSERT_EQ(kxtPair("links", left.data(), right.data(), VEL_FIRST), VEL_DONE);
    EXPECT_EQ(left.text() + "=" + right.text(), "x=y");
    EXPECT_EQ(kxtPair("names", left.data(), right.data(), VEL_FIRST), VEL_NO_ELEMENT);
    EXPECT_EQ(kxtPair("nil", left.data(), right.data(), VEL_FIRST), VEL_NO_ELEMENT);
    // The list walk and the pair walk keep their own cursors.
    ASSERT_EQ(kxtList("names", left.data(), VEL_FIRST), VEL_DONE);
    // The two refused first calls above did not move the links walk either: it goes on with its
    // second pair, x=z.
    EXPECT_EQ(kxtPair("", left.data(), right.data(), VEL_NEXT), VEL_DONE);
    EXPECT_EQ(left.text() + "=" + right.text(), "x=z");
    ASSERT_EQ(kxtPair("(makeff (1 (makeset 2)))", left.data(), right.data(), VEL_FIRST), VEL_DONE);
    EXPECT_EQ(left.text() + "=" + right.text(), "1={ 2 }");
}

TEST(Bridge, WalkedValueLivesThroughOtherEvaluations) {
    velInit(kModel.c_str());
    OutBuffer out;
    // A value that only the walk holds.
    ASSERT_EQ(kxtList("(seq (itoa x) (from x (inseg 50)))", out.data(), VEL_FIRST), VEL_DONE);
    std::vector<std::string> items{out.text()};
    for (int i = 0; i < 49; ++i) {
        // The explicit collection would reclaim the walked list if the walk did not keep it
        // protected, and the new set then takes fresh cells.
        eval_text("(progn (gc) (card (makeset 1 2 3 4 5 6)))");
        OutBuffer other;
        // Begins a pair walk on another value between two list steps; its output is of no
        // interest, so one buffer serves both sides.
        kxtPair("(makeff (\"a\" \"b\"))", other.data(), other.data(), VEL_FIRST);
        ASSERT_EQ(kxtList("", out.data(), VEL_NEXT), VEL_DONE) << i;
        items.push_back(out.text());
    }
    EXPECT_EQ(kxtList("", out.data(), VEL_NEXT), VEL_NO_ELEMENT);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(items[i], std::to_string(i + 1));
}

TEST(Bridge, InitAbandonsTheWalk) {
    velInit(kModel.c_str());
    OutBuffer out;
    ASSERT_EQ(kxtList("names", out.data(), VEL_FIRST), VEL_DONE);
    velInit(kModel.c_str());
    // Without the second start-up this call would give "b", the next element of names.
    EXPECT_EQ(kxtList("", out.data(), VEL_NEXT), VEL_NO_ELEMENT);
}

TEST(Bridge, VelEvalTranslatesTheNotation) {
    velInit(kModel.c_str());
    EXPECT_EQ(notation_eval("{ 1, 2 } union { 3 }"), "{ 1  2  3 }\n");
    EXPECT_EQ(notation_eval("square(4) + 1"), "17 \n");
    EXPECT_EQ(notation_eval("def cube(n) = n * square(n)"), "cube \n");
    // The body calls square from the model: 3 * square(3) = 3 * 9 = 27.
    EXPECT_EQ(notation_eval("cube(3)"), "27 \n");
    EXPECT_EQ(notation_eval("{ 1, 2"), VEL_TRANSLATION_REFUSED);
    EXPECT_EQ(notation_eval(nullptr), VEL_TRANSLATION_REFUSED);
    testing::internal::CaptureStderr();
    // This text translates but fails when evaluated, so the answer differs from that for the
    // unclosed brace above.
    EXPECT_EQ(notation_eval("1 + \"x\""), VEL_EVALUATION_FAILED);
    testing::internal::GetCapturedStderr();
}

}  // namespace
