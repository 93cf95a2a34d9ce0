// Hook calls through CallHookFunction: functions of the platform's callback convention
// get the four arguments, and functions of another convention or argument count leave
// the caller's stack as it was (in the 32-bit build they remove other byte counts than
// were pushed). A loop of such calls with a guarded local array shows a stack pointer
// that drifted: the guard, or the return, would break.
#include <cstdint>
#include <cstring>

#include "removal/hooks.h"
#include "support/conformance.h"

namespace {

#if defined(__i386__)
#define TEST_STDCALL __attribute__((stdcall))
#define TEST_CDECL __attribute__((cdecl))
#else
#define TEST_STDCALL
#define TEST_CDECL
#endif

struct Seen {
    HWND window;
    HINSTANCE instance;
    char* text;
    int value;
    int calls;
};
Seen g_seen;

void Note(HWND window, HINSTANCE instance, char* text, int value) {
    g_seen.window = window;
    g_seen.instance = instance;
    g_seen.text = text;
    g_seen.value = value;
    ++g_seen.calls;
}

void TEST_STDCALL RightConvention(HWND window, HINSTANCE instance, char* text, int value) {
    Note(window, instance, text, value);
    text[0] = 'X';  // the text is the caller's writable copy
}
void TEST_CDECL CallerCleans(HWND window, HINSTANCE instance, char* text, int value) {
    Note(window, instance, text, value);
}
void TEST_STDCALL TwoArguments(HWND window, HINSTANCE instance) { Note(window, instance, nullptr, -1); }
void TEST_STDCALL SixArguments(HWND window, HINSTANCE instance, char* text, int value, int, int) {
    Note(window, instance, text, value);
}
void TEST_STDCALL NoArguments() { Note(nullptr, nullptr, nullptr, -2); }

template <class F>
FARPROC AsFarProc(F* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

class HookCall : public Conformance {};

TEST_F(HookCall, ArgumentsReachAFunctionOfTheCallbackConvention) {
    g_seen = Seen{};
    char directory[MAX_PATH] = "C:\\Tools\\";
    HWND window = reinterpret_cast<HWND>(uintptr_t(0x1234));
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(uintptr_t(0x400000));
    CallHookFunction(AsFarProc(&RightConvention), window, instance, directory, 0);
    EXPECT_EQ(1, g_seen.calls);
    EXPECT_EQ(window, g_seen.window);
    EXPECT_EQ(instance, g_seen.instance);
    EXPECT_EQ(directory, g_seen.text);
    EXPECT_EQ(0, g_seen.value);
    EXPECT_EQ('X', directory[0]);
}

TEST_F(HookCall, OtherConventionsLeaveTheStackIntact) {
    struct Case {
        const char* name;
        FARPROC function;
        int value;
    } const cases[] = {
        {"cdecl, four arguments", AsFarProc(&CallerCleans), 7},
        {"stdcall, two arguments", AsFarProc(&TwoArguments), -1},
        {"stdcall, six arguments", AsFarProc(&SixArguments), 7},
        {"stdcall, no arguments", AsFarProc(&NoArguments), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        volatile uint32_t guard[64];
        for (uint32_t i = 0; i < 64; ++i) guard[i] = 0xA5A50000u + i;
        char directory[MAX_PATH] = "C:\\Tools\\";
        const int kCalls = 256;
        for (int i = 0; i < kCalls; ++i)
            CallHookFunction(c.function, reinterpret_cast<HWND>(uintptr_t(0x1234)), nullptr, directory, 7);
        EXPECT_EQ(kCalls, g_seen.calls);
        EXPECT_EQ(c.value, g_seen.value);
        bool intact = true;
        for (uint32_t i = 0; i < 64; ++i) intact = intact && guard[i] == 0xA5A50000u + i;
        EXPECT_TRUE(intact);
        EXPECT_STREQ("C:\\Tools\\", directory);
    }
}

}  // namespace
