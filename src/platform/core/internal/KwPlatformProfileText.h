#pragma once
// The lines of one profile file, read and changed by the private-profile rules of KwPlatformProfile.h. Lines that a
// change does not touch keep their text. Not thread-safe: one caller at a time.
#include <string>
#include <vector>

class CKwProfileText
{
public:
    explicit CKwProfileText(const std::string& aBytes);

    // Null when the section or the key is not there.
    const std::string* FindValue(const std::string& aSection, const std::string& aKey) const;
    std::vector<std::string> SectionNames() const;
    // Empty when the section is missing.
    std::vector<std::string> KeyNames(const std::string& aSection) const;
    // "key=value" of every key line of the section.
    std::vector<std::string> SectionLines(const std::string& aSection) const;

    // True when the text changed.
    bool SetValue(const std::string& aSection, const std::string& aKey, const std::string& aValue);
    bool RemoveKey(const std::string& aSection, const std::string& aKey);
    bool RemoveSection(const std::string& aSection);

    // The file's bytes, every line ended by "\r\n".
    std::string ToBytes() const;

    // The value as handed out: without one pair of matching outer quotes.
    static std::string Unquote(const std::string& aValue);
    // Without leading and trailing blanks (space, tab, CR, vertical tab, form feed).
    static std::string Trim(const std::string& aText);

private:
    enum class EKwLineKind
    {
        Other,
        Section,
        Key,
    };
    struct CKwLine
    {
        std::string m_Text;
        EKwLineKind m_Kind = EKwLineKind::Other;
        std::string m_Name; // section or key name, trimmed
        std::string m_Value; // key value, trimmed
    };

    // Index of the first section's header line, or -1.
    long FindSection(const std::string& aSection) const;
    // One past the section's last line.
    size_t SectionEnd(size_t aHeader) const;
    long FindKey(size_t aHeader, const std::string& aKey) const;
    static CKwLine ParseLine(std::string aText);

    std::vector<CKwLine> m_Lines;
};
