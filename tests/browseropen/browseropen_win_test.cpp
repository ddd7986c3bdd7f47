// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>

#include "browseropen/browseropen.h"
#include "browseropen/shellexecute_win.h"
#include "ui/errortext.h"

namespace {

// What the last shell call received, and what it answers.
struct ShellCall {
    int count = 0;
    HWND window = nullptr;
    std::wstring operation;
    std::wstring file;
    bool noParameters = false;
    bool noDirectory = false;
    INT show = 0;
};
// A plain function pointer carries no state, so the fake and the tests share these two globals.
ShellCall seen;
// Above 32, and so a success.
INT_PTR answer = 42;

// Takes the place of the shell call: copies its arguments into seen and returns whatever answer
// holds.
HINSTANCE WINAPI watchShellExecute(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR params,
                                   LPCWSTR dir, INT show) {
    ++seen.count;
    seen.window = window;
    // A std::wstring must not be built from a null pointer. The marker text makes a missing
    // operation fail its comparison instead of crashing.
    seen.operation = operation ? operation : L"(null)";
    seen.file = file ? file : L"(null)";
    seen.noParameters = params == nullptr;
    seen.noDirectory = dir == nullptr;
    seen.show = show;
    // The shell API returns a number dressed as an HINSTANCE, hence the cast.
    return reinterpret_cast<HINSTANCE>(answer);
}

// Puts the fake in place for each test and restores the previous function afterwards. Both globals
// are reset first, so counts and answers do not leak from one test into the next.
class BrowserOpenWin : public ::testing::Test {
  protected:
    void SetUp() override {
        seen = {};
        answer = 42;
        previous_ = browseropen::setShellExecute(&watchShellExecute);
    }
    void TearDown() override { browseropen::setShellExecute(previous_); }

  private:
    browseropen::ShellExecuteFn previous_ = nullptr;
};

TEST_F(BrowserOpenWin, HandsTheTargetUnchangedToTheShellsOpenOperation) {
    // The ö goes in as the UTF-8 bytes C3 B6 and must come out as the single wide character
    // U+00F6, while %41, %PATH%, & and ^ stay as they are.
    const struct {
        std::string target;
        std::wstring wide;
    } cases[] = {
        {"https://tidewillow.app/device?user_code=AB-CD&x=%41%20^&y=|",
         L"https://tidewillow.app/device?user_code=AB-CD&x=%41%20^&y=|"},
        {"C:\\Users\\J\xC3\xB6rg\\mein Projekt & %PATH% ^x",
         L"C:\\Users\\J\u00F6rg\\mein Projekt & %PATH% ^x"},
    };
    for (const auto& c : cases) {
        const base::Error err = browseropen::Open(c.target);
        EXPECT_FALSE(err) << err.message();
        EXPECT_EQ(seen.operation, L"open");
        EXPECT_TRUE(seen.file == c.wide) << c.target;
        EXPECT_TRUE(seen.noParameters);
        EXPECT_TRUE(seen.noDirectory);
        EXPECT_EQ(seen.window, nullptr);
        EXPECT_EQ(seen.show, SW_SHOWNORMAL);
    }
    // Two targets, two calls: none was tried twice.
    EXPECT_EQ(seen.count, 2);
}

TEST_F(BrowserOpenWin, ARefusedRequestIsAnError) {
    // The codes run up to 32, the last value that still means failure.
    const struct {
        INT_PTR code;
        const char* text;  // nullptr: the system's own text, whatever its language
    } cases[] = {
        {SE_ERR_NOASSOC, "keine Anwendung zum Öffnen zugeordnet"},
        {SE_ERR_DDETIMEOUT, "die zugeordnete Anwendung antwortet nicht"},
        {0, "nicht genügend Speicher"},
        {ERROR_FILE_NOT_FOUND, nullptr},
        {32, "eine benötigte Bibliothek fehlt"},
    };
    for (const auto& c : cases) {
        answer = c.code;
        const base::Error err = browseropen::Open("C:\\fehlt");
        ASSERT_TRUE(err) << c.code;
        if (c.text) {
            EXPECT_EQ(ui::errorText(err), c.text);
        } else {
            EXPECT_FALSE(ui::errorText(err).empty());
        }
    }
    answer = 33;  // anything above 32 is success
    EXPECT_FALSE(browseropen::Open("C:\\da"));
}

}  // namespace
