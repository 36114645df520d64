// terminal_test.cpp - kx at a terminal: the banner and prompts, Ctrl-D on an
// unfinished expression and on an empty line, editing keys and the history
// kept in the home directory from one session to the next.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "session.h"

namespace {

using console::Session;

// A fresh home directory, removed with what kx left in it.
class Home {
public:
    Home() {
        char pattern[] = "/tmp/kx-home-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        path_ = pattern;
    }
    ~Home() { EXPECT_EQ(std::system(("rm -rf " + path_).c_str()), 0); }
    std::string env() const { return "HOME=" + path_; }
    std::string history() const {
        std::ifstream in(path_ + "/.kx_history");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
private:
    std::string path_;
};

TEST(Terminal, BannerPromptsAndCtrlD) {
    // A home where no history can be kept: the session does not mind.
    Session kx(Session::Terminal, {}, {"HOME=/nonexistent/kx-home"});
    ASSERT_TRUE(kx.wait_for("> "));
    EXPECT_EQ(kx.take(), "kowlix " KX_VERSION "; leave with (!) or Ctrl-D\n> ");
    kx.type("(list 1\n");
    ASSERT_TRUE(kx.wait_for("\n1> "));
    kx.type("(add 2\n");
    ASSERT_TRUE(kx.wait_for_prompt("\n2> "));
    kx.take();
    // Ctrl-D inside the expression drops all of it; the session goes on.
    kx.type("\x04");
    ASSERT_TRUE(kx.wait_for("> "));
    EXPECT_NE(kx.take().find("\nerror: input aborted\n"), std::string::npos);
    kx.type("(add 2 3)\n");
    ASSERT_TRUE(kx.wait_for_prompt("\n5 \n> ")) << kx.take();
    kx.take();
    // On an empty line it ends the session.
    kx.type("\x04");
    EXPECT_EQ(kx.exit_status(), 0);
    EXPECT_EQ(kx.take().find("error"), std::string::npos);
}

TEST(Terminal, EditingKeysAndHistory) {
    Home home;
    {
        Session kx(Session::Terminal, {}, {home.env()});
        ASSERT_TRUE(kx.wait_for_prompt("> "));
        // Left arrow: 22 goes in before the closing parenthesis.
        kx.type("(add 20 )\x1b[D22\n");
        ASSERT_TRUE(kx.wait_for("\n42 \n> ")) << kx.take();
        // Bytes above 127 reach the reader, whatever the locale says.
        kx.type("(strlen \"\xc3\xa9\")\n");
        ASSERT_TRUE(kx.wait_for("\n2 \n> ")) << kx.take();
        kx.type("(!)\n");
        EXPECT_EQ(kx.exit_status(), 0);
        EXPECT_EQ(kx.take().find("invalid character"), std::string::npos);
    }
    const std::string history = home.history();
    EXPECT_NE(history.find("22)"), std::string::npos) << history;
    EXPECT_NE(history.find("strlen"), std::string::npos) << history;
    EXPECT_NE(history.find("(!)"), std::string::npos) << history;
    // The next session starts with that history: three lines up is the sum.
    Session kx(Session::Terminal, {}, {home.env()});
    ASSERT_TRUE(kx.wait_for_prompt("> "));
    kx.take();
    kx.type("\x1b[A\x1b[A\x1b[A\n");
    ASSERT_TRUE(kx.wait_for_prompt("\n42 \n> ")) << kx.take();
    kx.type("\x04");
    EXPECT_EQ(kx.exit_status(), 0);
}

}  // namespace
