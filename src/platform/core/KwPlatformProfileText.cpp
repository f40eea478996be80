#include "internal/KwPlatformProfileText.h"

#include <strings.h>

namespace {

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\v' || aChar == '\f';
}

bool SameName(const std::string& aA, const std::string& aB)
{
    return aA.size() == aB.size() && strncasecmp(aA.data(), aB.data(), aA.size()) == 0;
}

} // namespace

CKwProfileText::CKwProfileText(const std::string& aBytes)
{
    size_t start = 0;
    if (aBytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;
    }
    while (start < aBytes.size()) {
        size_t end = aBytes.find('\n', start);
        if (end == std::string::npos) {
            end = aBytes.size();
        }
        size_t stop = end;
        if (stop > start && aBytes[stop - 1] == '\r') {
            --stop;
        }
        m_Lines.push_back(ParseLine(aBytes.substr(start, stop - start)));
        start = end + 1;
    }
}

std::string CKwProfileText::Trim(const std::string& aText)
{
    size_t first = 0;
    while (first < aText.size() && IsBlank(aText[first])) {
        ++first;
    }
    size_t last = aText.size();
    while (last > first && IsBlank(aText[last - 1])) {
        --last;
    }
    return aText.substr(first, last - first);
}

std::string CKwProfileText::Unquote(const std::string& aValue)
{
    if (aValue.size() >= 2 && (aValue.front() == '"' || aValue.front() == '\'') && aValue.back() == aValue.front()) {
        return aValue.substr(1, aValue.size() - 2);
    }
    return aValue;
}

CKwProfileText::CKwLine CKwProfileText::ParseLine(std::string aText)
{
    CKwLine line;
    // The text of a line ends at a NUL byte, as the C strings it is handed out in do; the line is kept whole.
    std::string body = Trim(aText.substr(0, aText.find('\0')));
    line.m_Text = std::move(aText);
    if (body.empty() || body[0] == ';') {
        return line;
    }
    size_t close = body.rfind(']');
    if (body[0] == '[' && close != std::string::npos) {
        line.m_Kind = EKwLineKind::Section;
        line.m_Name = Trim(body.substr(1, close - 1));
        return line;
    }
    size_t equals = body.find('=');
    if (equals != std::string::npos) {
        line.m_Kind = EKwLineKind::Key;
        line.m_Name = Trim(body.substr(0, equals));
        line.m_Value = Trim(body.substr(equals + 1));
    }
    return line;
}

long CKwProfileText::FindSection(const std::string& aSection) const
{
    std::string name = Trim(aSection);
    if (name.empty()) {
        return -1; // "[]" is never asked for
    }
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        if (m_Lines[i].m_Kind == EKwLineKind::Section && SameName(m_Lines[i].m_Name, name)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

size_t CKwProfileText::SectionEnd(size_t aHeader) const
{
    size_t i = aHeader + 1;
    while (i < m_Lines.size() && m_Lines[i].m_Kind != EKwLineKind::Section) {
        ++i;
    }
    return i;
}

long CKwProfileText::FindKey(size_t aHeader, const std::string& aKey) const
{
    std::string name = Trim(aKey);
    if (name.empty()) {
        return -1;
    }
    size_t end = SectionEnd(aHeader);
    for (size_t i = aHeader + 1; i < end; ++i) {
        if (m_Lines[i].m_Kind == EKwLineKind::Key && SameName(m_Lines[i].m_Name, name)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

const std::string* CKwProfileText::FindValue(const std::string& aSection, const std::string& aKey) const
{
    long header = FindSection(aSection);
    if (header < 0) {
        return nullptr;
    }
    long key = FindKey(static_cast<size_t>(header), aKey);
    return key < 0 ? nullptr : &m_Lines[static_cast<size_t>(key)].m_Value;
}

std::vector<std::string> CKwProfileText::SectionNames() const
{
    std::vector<std::string> names;
    for (const CKwLine& line : m_Lines) {
        if (line.m_Kind == EKwLineKind::Section) {
            names.push_back(line.m_Name);
        }
    }
    return names;
}

std::vector<std::string> CKwProfileText::KeyNames(const std::string& aSection) const
{
    std::vector<std::string> names;
    long header = FindSection(aSection);
    if (header < 0) {
        return names;
    }
    size_t end = SectionEnd(static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        if (m_Lines[i].m_Kind == EKwLineKind::Key) {
            names.push_back(m_Lines[i].m_Name);
        }
    }
    return names;
}

std::vector<std::string> CKwProfileText::SectionLines(const std::string& aSection) const
{
    std::vector<std::string> lines;
    long header = FindSection(aSection);
    if (header < 0) {
        return lines;
    }
    size_t end = SectionEnd(static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        if (m_Lines[i].m_Kind == EKwLineKind::Key) {
            lines.push_back(m_Lines[i].m_Name + "=" + m_Lines[i].m_Value);
        }
    }
    return lines;
}

bool CKwProfileText::SetValue(const std::string& aSection, const std::string& aKey, const std::string& aValue)
{
    std::string value = Trim(aValue);
    long header = FindSection(aSection);
    if (header < 0) {
        m_Lines.push_back(ParseLine("[" + Trim(aSection) + "]"));
        m_Lines.push_back(ParseLine(Trim(aKey) + "=" + aValue));
        return true;
    }
    long key = FindKey(static_cast<size_t>(header), aKey);
    if (key >= 0) {
        CKwLine& line = m_Lines[static_cast<size_t>(key)];
        std::string text = line.m_Name + "=" + aValue;
        if (line.m_Value == value && line.m_Text == text) {
            return false;
        }
        line = ParseLine(std::move(text));
        return true;
    }
    // After the section's last line that is not blank, so that blank lines before the next section stay there.
    size_t at = static_cast<size_t>(header) + 1;
    size_t end = SectionEnd(static_cast<size_t>(header));
    for (size_t i = at; i < end; ++i) {
        if (!Trim(m_Lines[i].m_Text).empty()) {
            at = i + 1;
        }
    }
    m_Lines.insert(m_Lines.begin() + static_cast<long>(at), ParseLine(Trim(aKey) + "=" + aValue));
    return true;
}

bool CKwProfileText::RemoveKey(const std::string& aSection, const std::string& aKey)
{
    long header = FindSection(aSection);
    if (header < 0) {
        return false;
    }
    long key = FindKey(static_cast<size_t>(header), aKey);
    if (key < 0) {
        return false;
    }
    m_Lines.erase(m_Lines.begin() + key);
    return true;
}

bool CKwProfileText::RemoveSection(const std::string& aSection)
{
    long header = FindSection(aSection);
    if (header < 0) {
        return false;
    }
    size_t end = SectionEnd(static_cast<size_t>(header));
    m_Lines.erase(m_Lines.begin() + header, m_Lines.begin() + static_cast<long>(end));
    return true;
}

std::string CKwProfileText::ToBytes() const
{
    std::string bytes;
    for (const CKwLine& line : m_Lines) {
        bytes += line.m_Text;
        bytes += "\r\n";
    }
    return bytes;
}
