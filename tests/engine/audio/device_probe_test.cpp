// Starting sound the way a windowed game does, on the real default device.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace engine;

namespace {

// Everything written to stderr while the automatic start runs, from a fresh process so that
// OpenAL starts up inside it.
std::string stderrOfAutomaticStart() {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    int saved = dup(STDERR_FILENO);
    if (!capture || saved < 0 || dup2(fileno(capture), STDERR_FILENO) < 0) return "could not capture stderr\n";
    {
        AudioSettings settings;
        settings.output = AudioOutput::Automatic;
        AudioService audio(settings);
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;) text += char(c);
    std::fclose(capture);
    return text;
}

// Run in the child: 0 when only our line (or nothing, with a sound card) was written.
[[noreturn]] void startAndJudge() {
    unsetenv("ALSOFT_DRIVERS");  // the test runner asks for the null driver
    unsetenv("ALSOFT_LOGLEVEL");
    std::string text = stderrOfAutomaticStart();
    int lines = 0;
    int foreign = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        ++lines;
        if (line != "[info] No sound device: sound runs silent") ++foreign;
    }
    std::fprintf(stderr, "%s", text.c_str());
    std::_Exit(lines <= 1 && foreign == 0 ? 0 : 1);
}

TEST(AudioDeviceProbe, StartingWithoutASoundCardSaysSoInOneLineOfOurOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startAndJudge(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
