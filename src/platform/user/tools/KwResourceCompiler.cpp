// kwrc: turns a resource source (.kwres, our own text format, see KwUserResources.h) into the C++ source of the
// module's table. Build-time tool: reads the source and the pictures it names, writes one .cpp, and exits 1 with
// "file:line: message" on the first error.
//
// usage: kwrc <source.kwres> <out.cpp>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KwResourceFormat.h"

namespace {

struct CKwToken
{
    enum Kind
    {
        kWord,
        kNumber,
        kText,
        kEnd
    } m_Kind = kEnd;
    std::string m_Word;
    long long m_Number = 0;
    std::u16string m_Text;
    int m_Line = 0;
};

[[noreturn]] void Fail(const std::string& aFile, int aLine, const std::string& aMessage)
{
    std::fprintf(stderr, "%s:%d: %s\n", aFile.c_str(), aLine, aMessage.c_str());
    std::exit(1);
}

// UTF-8 to UTF-16; false for malformed input.
bool Utf8ToUtf16(const std::string& aIn, std::u16string* aOut)
{
    for (size_t i = 0; i < aIn.size();) {
        auto b = static_cast<unsigned char>(aIn[i]);
        uint32_t cp;
        int extra;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(extra) >= aIn.size() && extra > 0) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(aIn[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        i += static_cast<size_t>(extra) + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            aOut->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            aOut->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            aOut->push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

class CKwLexer
{
public:
    CKwLexer(std::string aFile, std::string aText) : m_File(std::move(aFile)), m_Text(std::move(aText)) {}

    CKwToken Next()
    {
        SkipSpace();
        CKwToken token;
        token.m_Line = m_Line;
        if (m_Pos >= m_Text.size()) {
            return token;
        }
        char c = m_Text[m_Pos];
        if (c == '"') {
            token.m_Kind = CKwToken::kText;
            token.m_Text = ReadText();
            return token;
        }
        if (c == '\'') {
            // 'A' is the number of the character.
            if (m_Pos + 2 >= m_Text.size() || m_Text[m_Pos + 2] != '\'') {
                Fail(m_File, m_Line, "a character is written 'X'");
            }
            token.m_Kind = CKwToken::kNumber;
            token.m_Number = static_cast<unsigned char>(m_Text[m_Pos + 1]);
            m_Pos += 3;
            return token;
        }
        size_t start = m_Pos;
        while (m_Pos < m_Text.size() && !std::isspace(static_cast<unsigned char>(m_Text[m_Pos])) &&
               m_Text[m_Pos] != '"' && m_Text[m_Pos] != '#') {
            m_Pos++;
        }
        std::string word = m_Text.substr(start, m_Pos - start);
        char* end = nullptr;
        long long n = std::strtoll(word.c_str(), &end, 0);
        if (!word.empty() && end != nullptr && *end == 0 &&
            (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-')) {
            token.m_Kind = CKwToken::kNumber;
            token.m_Number = n;
        } else {
            token.m_Kind = CKwToken::kWord;
            token.m_Word = word;
        }
        return token;
    }

    const std::string& File() const { return m_File; }

private:
    void SkipSpace()
    {
        while (m_Pos < m_Text.size()) {
            char c = m_Text[m_Pos];
            if (c == '\n') {
                m_Line++;
                m_Pos++;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                m_Pos++;
            } else if (c == '#') {
                while (m_Pos < m_Text.size() && m_Text[m_Pos] != '\n') {
                    m_Pos++;
                }
            } else {
                return;
            }
        }
    }

    std::u16string ReadText()
    {
        std::string raw;
        m_Pos++; // the opening quote
        for (;;) {
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] == '\n') {
                Fail(m_File, m_Line, "text without its closing quote");
            }
            char c = m_Text[m_Pos++];
            if (c == '"') {
                break;
            }
            if (c != '\\') {
                raw.push_back(c);
                continue;
            }
            if (m_Pos >= m_Text.size()) {
                Fail(m_File, m_Line, "text ends in a backslash");
            }
            char e = m_Text[m_Pos++];
            switch (e) {
            case 'n':
                raw.push_back('\n');
                break;
            case 'r':
                raw.push_back('\r');
                break;
            case 't':
                raw.push_back('\t');
                break;
            case '\\':
            case '"':
                raw.push_back(e);
                break;
            case 'u': {
                if (m_Pos + 4 > m_Text.size()) {
                    Fail(m_File, m_Line, "\\u takes four hex digits");
                }
                std::string hex = m_Text.substr(m_Pos, 4);
                char* end = nullptr;
                long v = std::strtol(hex.c_str(), &end, 16);
                if (end == nullptr || *end != 0) {
                    Fail(m_File, m_Line, "\\u takes four hex digits");
                }
                m_Pos += 4;
                // Kept as UTF-8 until the whole text is converted.
                if (v < 0x80) {
                    raw.push_back(static_cast<char>(v));
                } else if (v < 0x800) {
                    raw.push_back(static_cast<char>(0xC0 | (v >> 6)));
                    raw.push_back(static_cast<char>(0x80 | (v & 0x3F)));
                } else {
                    raw.push_back(static_cast<char>(0xE0 | (v >> 12)));
                    raw.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
                    raw.push_back(static_cast<char>(0x80 | (v & 0x3F)));
                }
                break;
            }
            default:
                Fail(m_File, m_Line, std::string("unknown escape \\") + e);
            }
        }
        std::u16string text;
        if (!Utf8ToUtf16(raw, &text)) {
            Fail(m_File, m_Line, "text is not UTF-8");
        }
        return text;
    }

    std::string m_File;
    std::string m_Text;
    size_t m_Pos = 0;
    int m_Line = 1;
};

class CKwWriter
{
public:
    void U8(uint32_t aValue) { m_Bytes.push_back(static_cast<unsigned char>(aValue)); }
    void U16(uint32_t aValue)
    {
        U8(aValue & 0xFF);
        U8((aValue >> 8) & 0xFF);
    }
    void U32(uint32_t aValue)
    {
        U16(aValue & 0xFFFF);
        U16(aValue >> 16);
    }
    void Text(const std::u16string& aText)
    {
        U16(static_cast<uint32_t>(aText.size()));
        for (char16_t c : aText) {
            U16(c);
        }
    }
    std::vector<unsigned char> m_Bytes;
};

struct CKwEntry
{
    uint16_t m_Type;
    uint16_t m_Id;
    std::vector<unsigned char> m_Data;
};

class CKwCompiler
{
public:
    CKwCompiler(CKwLexer& aLexer, std::string aFolder) : m_Lexer(aLexer), m_Folder(std::move(aFolder)) {}

    std::vector<CKwEntry> Run()
    {
        for (;;) {
            CKwToken t = m_Lexer.Next();
            if (t.m_Kind == CKwToken::kEnd) {
                break;
            }
            if (t.m_Kind != CKwToken::kWord) {
                Fail(m_Lexer.File(), t.m_Line, "expected string, bitmap, icon, cursor, menu, accelerators or dialog");
            }
            if (t.m_Word == "string") {
                uint16_t id = Id();
                CKwWriter w;
                for (char16_t c : TextArg()) {
                    w.U16(c);
                }
                Add(KW_RES_STRING, id, w.m_Bytes, t.m_Line);
            } else if (t.m_Word == "bitmap" || t.m_Word == "icon" || t.m_Word == "cursor" || t.m_Word == "data") {
                uint16_t type = t.m_Word == "bitmap"   ? KW_RES_BITMAP
                                : t.m_Word == "icon"   ? KW_RES_ICON
                                : t.m_Word == "cursor" ? KW_RES_CURSOR
                                                       : KW_RES_DATA;
                uint16_t id = Id();
                std::u16string name = TextArg();
                std::string path(name.begin(), name.end());
                if (path.find("..") != std::string::npos || (!path.empty() && path[0] == '/')) {
                    Fail(m_Lexer.File(), t.m_Line, "pictures lie beside the source: no absolute path, no ..");
                }
                std::ifstream in(m_Folder + "/" + path, std::ios::binary);
                if (!in) {
                    Fail(m_Lexer.File(), t.m_Line, "cannot read " + path);
                }
                std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                                 std::istreambuf_iterator<char>());
                Add(type, id, bytes, t.m_Line);
            } else if (t.m_Word == "menu") {
                uint16_t id = Id();
                CKwWriter w;
                MenuItems(w, 0);
                Add(KW_RES_MENU, id, w.m_Bytes, t.m_Line);
            } else if (t.m_Word == "accelerators") {
                uint16_t id = Id();
                Add(KW_RES_ACCELERATORS, id, Accelerators(), t.m_Line);
            } else if (t.m_Word == "dialog") {
                uint16_t id = Id();
                Add(KW_RES_DIALOG, id, Dialog(), t.m_Line);
            } else {
                Fail(m_Lexer.File(), t.m_Line, "unknown resource kind " + t.m_Word);
            }
        }
        return m_Entries;
    }

private:
    void Add(uint16_t aType, uint16_t aId, std::vector<unsigned char> aData, int aLine)
    {
        for (const CKwEntry& e : m_Entries) {
            if (e.m_Type == aType && e.m_Id == aId) {
                Fail(m_Lexer.File(), aLine, "resource " + std::to_string(aId) + " is there twice");
            }
        }
        m_Entries.push_back(CKwEntry{aType, aId, std::move(aData)});
    }

    long long Number(long long aMin, long long aMax)
    {
        CKwToken t = m_Lexer.Next();
        if (t.m_Kind != CKwToken::kNumber) {
            Fail(m_Lexer.File(), t.m_Line, "expected a number");
        }
        if (t.m_Number < aMin || t.m_Number > aMax) {
            Fail(m_Lexer.File(), t.m_Line, "number out of range: " + std::to_string(t.m_Number));
        }
        return t.m_Number;
    }

    uint16_t Id() { return static_cast<uint16_t>(Number(1, 0xFFFF)); }

    std::u16string TextArg()
    {
        CKwToken t = m_Lexer.Next();
        if (t.m_Kind != CKwToken::kText) {
            Fail(m_Lexer.File(), t.m_Line, "expected a quoted text");
        }
        return t.m_Text;
    }

    // Items up to "end": item <id> "text" [grayed|disabled|checked|default]..., separator, popup "text" ... end.
    void MenuItems(CKwWriter& aOut, int aDepth)
    {
        if (aDepth > 8) {
            Fail(m_Lexer.File(), 0, "menus nest at most 8 deep");
        }
        CKwWriter body;
        uint32_t count = 0;
        CKwToken t = m_HasPending ? m_Pending : m_Lexer.Next();
        m_HasPending = false;
        for (;;) {
            if (t.m_Kind != CKwToken::kWord) {
                Fail(m_Lexer.File(), t.m_Line, "expected item, separator, popup or end");
            }
            if (t.m_Word == "end") {
                break;
            }
            count++;
            CKwToken next{};
            if (t.m_Word == "separator") {
                body.U16(KW_MENU_SEPARATOR);
                body.U16(0);
                body.Text(u"");
                next = m_Lexer.Next();
            } else if (t.m_Word == "item" || t.m_Word == "popup") {
                bool popup = t.m_Word == "popup";
                uint16_t id = popup ? 0 : static_cast<uint16_t>(Number(0, 0xFFFF));
                std::u16string text = TextArg();
                uint32_t flags = popup ? KW_MENU_POPUP : 0;
                for (next = m_Lexer.Next(); next.m_Kind == CKwToken::kWord; next = m_Lexer.Next()) {
                    if (next.m_Word == "grayed") {
                        flags |= KW_MENU_GRAYED;
                    } else if (next.m_Word == "disabled") {
                        flags |= KW_MENU_DISABLED;
                    } else if (next.m_Word == "checked") {
                        flags |= KW_MENU_CHECKED;
                    } else if (next.m_Word == "default") {
                        flags |= KW_MENU_DEFAULT;
                    } else {
                        break;
                    }
                }
                body.U16(flags);
                body.U16(id);
                body.Text(text);
                if (popup) {
                    // The popup's items follow; "next" already read the first of them.
                    m_Pending = next;
                    m_HasPending = true;
                    MenuItems(body, aDepth + 1);
                    next = m_Lexer.Next();
                }
            } else {
                Fail(m_Lexer.File(), t.m_Line, "expected item, separator, popup or end");
            }
            t = next;
        }
        aOut.U16(count);
        aOut.m_Bytes.insert(aOut.m_Bytes.end(), body.m_Bytes.begin(), body.m_Bytes.end());
    }

    // key <'X' | number | VK name> <command> [ctrl] [shift] [alt] [char]... up to "end".
    std::vector<unsigned char> Accelerators()
    {
        static const std::map<std::string, int> kKeys = {
            {"VK_BACK", 0x08},  {"VK_TAB", 0x09},   {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
            {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22},  {"VK_END", 0x23},    {"VK_HOME", 0x24},   {"VK_LEFT", 0x25},
            {"VK_UP", 0x26},    {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28},   {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
            {"VK_F1", 0x70},    {"VK_F2", 0x71},    {"VK_F3", 0x72},     {"VK_F4", 0x73},     {"VK_F5", 0x74},
            {"VK_F6", 0x75},    {"VK_F7", 0x76},    {"VK_F8", 0x77},     {"VK_F9", 0x78},     {"VK_F10", 0x79},
            {"VK_F11", 0x7A},   {"VK_F12", 0x7B},
        };
        CKwWriter body;
        uint32_t count = 0;
        CKwToken t = m_Lexer.Next();
        while (!(t.m_Kind == CKwToken::kWord && t.m_Word == "end")) {
            if (t.m_Kind != CKwToken::kWord || t.m_Word != "key") {
                Fail(m_Lexer.File(), t.m_Line, "expected key or end");
            }
            CKwToken key = m_Lexer.Next();
            long long vk = 0;
            if (key.m_Kind == CKwToken::kNumber) {
                vk = key.m_Number;
            } else if (key.m_Kind == CKwToken::kWord && kKeys.count(key.m_Word) != 0) {
                vk = kKeys.at(key.m_Word);
            } else {
                Fail(m_Lexer.File(), key.m_Line, "expected a key: 'X', a number or a VK_ name");
            }
            uint16_t cmd = static_cast<uint16_t>(Number(0, 0xFFFF));
            uint32_t virt = KW_ACCEL_VIRTKEY;
            CKwToken next = m_Lexer.Next();
            for (; next.m_Kind == CKwToken::kWord; next = m_Lexer.Next()) {
                if (next.m_Word == "ctrl") {
                    virt |= KW_ACCEL_CONTROL;
                } else if (next.m_Word == "shift") {
                    virt |= KW_ACCEL_SHIFT;
                } else if (next.m_Word == "alt") {
                    virt |= KW_ACCEL_ALT;
                } else if (next.m_Word == "char") {
                    virt &= ~KW_ACCEL_VIRTKEY;
                } else {
                    break;
                }
            }
            body.U8(virt);
            body.U8(0);
            body.U16(static_cast<uint32_t>(vk & 0xFFFF));
            body.U16(cmd);
            count++;
            t = next;
        }
        CKwWriter out;
        out.U16(count);
        out.m_Bytes.insert(out.m_Bytes.end(), body.m_Bytes.begin(), body.m_Bytes.end());
        return out.m_Bytes;
    }

    // dialog <id> <x> <y> <cx> <cy> "caption" style <n> [exstyle <n>] [font <size> "face"]
    //   control <id> "class" "text" <style> <x> <y> <cx> <cy> [exstyle <n>] ... end
    std::vector<unsigned char> Dialog()
    {
        CKwWriter out;
        long long x = Number(-32768, 32767);
        long long y = Number(-32768, 32767);
        long long cx = Number(0, 32767);
        long long cy = Number(0, 32767);
        std::u16string caption = TextArg();
        uint32_t style = 0;
        uint32_t exStyle = 0;
        uint32_t fontSize = 0;
        std::u16string face;
        CKwToken t = m_Lexer.Next();
        for (; t.m_Kind == CKwToken::kWord && t.m_Word != "control" && t.m_Word != "end"; t = m_Lexer.Next()) {
            if (t.m_Word == "style") {
                style = static_cast<uint32_t>(Number(0, 0xFFFFFFFFll));
            } else if (t.m_Word == "exstyle") {
                exStyle = static_cast<uint32_t>(Number(0, 0xFFFFFFFFll));
            } else if (t.m_Word == "font") {
                fontSize = static_cast<uint32_t>(Number(1, 72));
                face = TextArg();
            } else {
                Fail(m_Lexer.File(), t.m_Line, "expected style, exstyle, font, control or end");
            }
        }
        out.U32(style);
        out.U32(exStyle);
        for (long long v : {x, y, cx, cy}) {
            out.U16(static_cast<uint32_t>(v & 0xFFFF));
        }
        out.U16(fontSize);
        out.Text(caption);
        out.Text(face);
        CKwWriter items;
        uint32_t count = 0;
        for (; t.m_Kind == CKwToken::kWord && t.m_Word == "control"; count++) {
            uint16_t id = static_cast<uint16_t>(Number(0, 0xFFFF));
            std::u16string cls = TextArg();
            std::u16string text = TextArg();
            uint32_t cstyle = static_cast<uint32_t>(Number(0, 0xFFFFFFFFll));
            long long ix = Number(-32768, 32767);
            long long iy = Number(-32768, 32767);
            long long icx = Number(0, 32767);
            long long icy = Number(0, 32767);
            uint32_t cex = 0;
            t = m_Lexer.Next();
            if (t.m_Kind == CKwToken::kWord && t.m_Word == "exstyle") {
                cex = static_cast<uint32_t>(Number(0, 0xFFFFFFFFll));
                t = m_Lexer.Next();
            }
            items.U32(cstyle);
            items.U32(cex);
            for (long long v : {ix, iy, icx, icy}) {
                items.U16(static_cast<uint32_t>(v & 0xFFFF));
            }
            items.U16(id);
            items.Text(cls);
            items.Text(text);
        }
        if (!(t.m_Kind == CKwToken::kWord && t.m_Word == "end")) {
            Fail(m_Lexer.File(), t.m_Line, "expected control or end");
        }
        out.U16(count);
        out.m_Bytes.insert(out.m_Bytes.end(), items.m_Bytes.begin(), items.m_Bytes.end());
        return out.m_Bytes;
    }

    CKwLexer& m_Lexer;
    std::string m_Folder;
    std::vector<CKwEntry> m_Entries;
    CKwToken m_Pending;
    bool m_HasPending = false;
};

} // namespace

int main(int aArgc, char** aArgv)
{
    if (aArgc != 3) {
        std::fprintf(stderr, "usage: kwrc <source.kwres> <out.cpp>\n");
        return 2;
    }
    std::string source = aArgv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", source.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string folder = source.find('/') == std::string::npos ? "." : source.substr(0, source.rfind('/'));
    CKwLexer lexer(source, text.str());
    CKwCompiler compiler(lexer, folder);
    std::vector<CKwEntry> entries = compiler.Run();

    std::ostringstream out;
    out << "// Made by kwrc from " << source << ": do not edit.\n";
    out << "#include <cstdint>\n\n#include \"KwResourceFormat.h\"\n\nnamespace {\n\n";
    out << "const unsigned char kData[] = {";
    std::vector<uint32_t> offsets;
    uint32_t offset = 0;
    size_t column = 0;
    for (const CKwEntry& e : entries) {
        offsets.push_back(offset);
        for (unsigned char b : e.m_Data) {
            out << (column++ % 24 == 0 ? "\n    " : " ") << static_cast<unsigned>(b) << ",";
        }
        offset += static_cast<uint32_t>(e.m_Data.size());
    }
    out << "\n    0};\n\nconst KwResourceEntry kEntries[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        out << "    {" << entries[i].m_Type << ", " << entries[i].m_Id << ", " << offsets[i] << ", "
            << entries[i].m_Data.size() << "},\n";
    }
    out << "    {0, 0, 0, 0}};\n\nconst KwResourceTable kTable{KW_RESOURCE_MAGIC, " << entries.size()
        << ", kEntries, kData, " << offset << "};\n\n} // namespace\n\n";
    out << "extern \"C\" __attribute__((visibility(\"default\"))) const KwResourceTable* KwResourceModuleTable()\n{\n"
        << "    return &kTable;\n}\n";
    std::ofstream file(aArgv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file ? 0 : 1;
}
