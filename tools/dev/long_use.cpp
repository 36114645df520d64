// long_use.cpp - a long session through the bridge, as a host that runs for
// days would drive it: definitions, calls, errors, collections, walks, type
// redefinitions and notation, one evaluation after another. Reports the
// resident size after a tenth of the evaluations and at the end.
//
//   long_use [EVALUATIONS] [--check KB]
//
// EVALUATIONS defaults to 100000. With --check, exits with status 1 when the
// resident size grew by more than KB kilobytes from the first report to the
// last (the store and the heap settle during the first tenth).
#include <fcntl.h>
#include <unistd.h>
#include <velapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

char out[VEL_TEXT_SIZE];
char out2[VEL_TEXT_SIZE];

// One evaluation of the kind that i selects; false when its answer is wrong.
bool evaluate(long i) {
    // A name per group of ten, the same for the definition and its use.
    const std::string k = std::to_string((i / 10) % 97);
    const std::string n = std::to_string(i % 1000);
    switch (i % 10) {
    case 0:
        kxtEval(("(def f" + k + " lambda (n) (add n " + n + "))").c_str(), out);
        return std::strstr(out, ("f" + k).c_str()) != nullptr;
    case 1:
        kxtEval(("(f" + k + " 3)").c_str(), out);
        return std::strcmp(out, VEL_EVALUATION_FAILED) != 0;
    case 2:
        kxtEval("(div 1 0)", out);
        return std::strcmp(out, VEL_EVALUATION_FAILED) == 0;
    case 3:
        kxtEval(i % 100 == 3 ? "(gc)" : "(card (inseg 200))", out);
        return std::strcmp(out, VEL_EVALUATION_FAILED) != 0;
    case 4: {
        int elements = 0;
        for (int mode = VEL_FIRST; kxtList("(inseg 20)", out, mode) == VEL_DONE; mode = VEL_NEXT) ++elements;
        return elements == 20;
    }
    case 5: {
        int pairs = 0;
        const std::string mapping = "(makeff (1 " + n + ") (2 \"two\") (3 (makeset 4 5)))";
        for (int mode = VEL_FIRST; kxtPair(mapping.c_str(), out, out2, mode) == VEL_DONE; mode = VEL_NEXT) ++pairs;
        return pairs == 3;
    }
    case 6:
        kxtEval(("(deftype T" + k + " TUP (a INT) (b LIST INT))").c_str(), out);
        return std::strcmp(out, VEL_EVALUATION_FAILED) != 0;
    case 7:
        kxtEval(("(a (T" + k + " " + n + " (cons 2 nil)))").c_str(), out);
        return std::strcmp(out, VEL_EVALUATION_FAILED) != 0;
    case 8:
        kxtEval(("(deftype T" + k + " ALT INT STR LIST INT)").c_str(), out);
        return std::strcmp(out, VEL_EVALUATION_FAILED) != 0;
    default:
        velEval(("{ x * 2 | x in { 1, 2, " + n + " } }").c_str(), out);
        return std::strcmp(out, VEL_EVALUATION_FAILED) != 0 && std::strcmp(out, VEL_TRANSLATION_REFUSED) != 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    long evaluations = 100000;
    long bound_kb = -1;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--check") == 0 && a + 1 < argc) {
            bound_kb = std::atol(argv[++a]);
        } else {
            evaluations = std::atol(argv[a]);
        }
    }
    if (evaluations < 10) {
        std::fprintf(stderr, "usage: long_use [EVALUATIONS >= 10] [--check KB]\n");
        return 2;
    }
    // A tenth of the evaluations fail on purpose: their reports go nowhere.
    std::fflush(stderr);
    const int saved_err = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);

    velInit(nullptr);
    long first_report = -1;
    long wrong = 0;
    for (long i = 0; i < evaluations; ++i) {
        if (!evaluate(i)) ++wrong;
        const long done = i + 1;
        if (done == evaluations / 10 || done == evaluations) {
            const long kb = resident_kb();
            if (first_report < 0) first_report = kb;
            std::printf("evaluations %ld: resident %ld kB\n", done, kb);
        }
    }
    std::fflush(stdout);
    dup2(saved_err, 2);
    close(saved_err);
    if (wrong != 0) {
        std::fprintf(stderr, "long_use: %ld evaluations answered wrongly\n", wrong);
        return 1;
    }
    const long growth = resident_kb() - first_report;
    if (bound_kb >= 0 && growth > bound_kb) {
        std::fprintf(stderr, "long_use: resident size grew by %ld kB after warm-up (bound %ld kB)\n", growth, bound_kb);
        return 1;
    }
    return 0;
}
