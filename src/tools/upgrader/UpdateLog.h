#pragma once
// The updater's own log: one line per step, appended to "log_update.log" beside the executable.
#include <string>

// Writes "(module)(method)message" with the time; empty parts are left out. Returns 1.
int WriteUpdateLog(const char* aModule, const char* aMethod, const char* aMessage);
// Formats one line ("[time tid=%4d]text\n", or "[tid=%d]text\n" without time) and appends it when aFlags holds 2.
int WriteLogLine(const char* aText, int aFlags, int aWithTime);
// Appends aLine to aFileName in the executable's folder; 0 when that fails (the line is lost).
int AppendToLogFile(const char* aLine, const char* aFileName);
void GetUpdateLogPath(std::string* aOut);

// A text builder in a caller's buffer, so that a line is put together without allocation. It keeps at most
// capacity - 64 characters; the zeroed buffer terminates the text.
class CUpdateLogText
{
public:
    CUpdateLogText(char* aBuffer, int aCapacity);
    virtual ~CUpdateLogText() = default;

    CUpdateLogText& Append(const char* aText);
    CUpdateLogText& Append(int aValue);
    CUpdateLogText& Append(unsigned aValue);
    CUpdateLogText& Append(long aValue);
    CUpdateLogText& Append(unsigned long aValue);
    CUpdateLogText& Append(const void* aPointer);
    // 0 switches hexadecimal on for the next number, 1 off; other values change nothing.
    void SetHex(int aMode);
    const char* Text() const { return text; }

private:
    char* text;
    int capacity;
    int length = 0;
    int hex = 0;
};
