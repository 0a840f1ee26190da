#pragma once
// The registry of the current user: a key is a folder below the user's config folder
// ("Software\Tavrin\Wardtill" -> <config>/Software/Tavrin/Wardtill), a value one file in it.

#include <optional>
#include <string>

namespace tavrin {

class Store
{
public:
    enum class WriteResult { Written, KeyFailed, ValueFailed };
    virtual ~Store() = default;
    // nullopt when the key cannot be opened or the value is missing or longer than maxLength.
    virtual std::optional<std::string> ReadValue(const std::string &keyPath, const std::string &name,
                                                 std::size_t maxLength) = 0;
    virtual bool KeyExists(const std::string &keyPath) = 0;
    virtual WriteResult WriteValue(const std::string &keyPath, const std::string &name, const std::string &text) = 0;
};

class FileRegistry final : public Store
{
public:
    explicit FileRegistry(std::string configDir);
    std::optional<std::string> ReadValue(const std::string &keyPath, const std::string &name,
                                         std::size_t maxLength) override;
    bool KeyExists(const std::string &keyPath) override;
    WriteResult WriteValue(const std::string &keyPath, const std::string &name, const std::string &text) override;

    std::string keyFolder(const std::string &keyPath) const;
    // Creates the key with its parents (the daemon does this before publishing its window).
    bool CreateKey(const std::string &keyPath);

private:
    std::string m_configDir;
};

} // namespace tavrin
