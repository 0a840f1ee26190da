#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// An INI file with Windows profile semantics: section and key names are compared without
// regard to case, values are taken as they stand (surrounding blanks trimmed), a missing
// file has no keys. The file is read as UTF-8 when it has a BOM, or when it is valid UTF-8
// and its non-ASCII characters are all Hangul, CJK or punctuation; else as CP949. It is
// written back in that encoding; lines that were not changed keep their bytes.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString &path);

    bool load(const QString &path); // false when the file is missing or unreadable
    bool save() const;              // writes to fileName(), atomically
    bool saveAs(const QString &path) const;

    QString fileName() const { return m_path; }
    bool exists() const { return m_loaded; }
    bool isUtf8() const { return m_utf8; }
    void setUtf8(bool utf8) { m_utf8 = utf8; } // encoding for a file created here
    // Written files get owner-only permissions (files that hold secrets).
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Integer keys hold a decimal number (optional sign). Missing or empty gives the default;
    // a present but unreadable value gives the default and one log line with the file name.
    int readInteger(const QString &section, const QString &key, int def) const;
    // A decimal number with a point; missing or unreadable as with readInteger.
    double readFloat(const QString &section, const QString &key, double def) const;
    // Booleans are integers: 0 is false, any other number true.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // A section, key or value holding CR, LF or NUL would add lines of its own: it is refused
    // (false, one log line) and nothing changes.
    bool writeString(const QString &section, const QString &key, const QString &value);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // Parses a decimal integer (surrounding blanks allowed); false when it cannot be read.
    static bool parseInteger(const QString &text, int *out);
    static bool parseFloat(const QString &text, double *out);

private:
    // A line with what it is, worked out once when it is read or written: lookups compare
    // names, they do not parse every line again.
    struct Line
    {
        enum class Kind { Other, Section, Key };
        Line() = default;
        Line(QByteArray raw, QString text, bool changed);
        QByteArray raw; // bytes as read (without the line end), kept for unchanged lines
        QString text;   // decoded text
        bool changed = false;
        Kind kind = Kind::Other;
        QString name; // the section's or key's name, trimmed
    };
    int findSection(const QString &section) const;          // index of its header line or -1
    int findKey(int sectionLine, const QString &key) const; // index of its line or -1
    int sectionEnd(int sectionLine) const;                  // one past its last line
    static bool readsAsUtf8(const QByteArray &data);
    static bool isSectionHeader(const QString &line, QString *name = nullptr);
    static bool splitKey(const QString &line, QString *key, QString *value);
    QByteArray encodeLine(const QString &text) const;

    QString m_path;
    std::vector<Line> m_lines;
    bool m_loaded = false;
    bool m_utf8 = true;
    bool m_bom = false;
    bool m_crlf = true;
    bool m_ownerOnly = false;
};
