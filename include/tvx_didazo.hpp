// tvx_didazo C++ API: the same conversions as the C functions of
// tvx_didazo.h, for programs that link the library.
//
// Unlike the C functions, these calls do not serialise on the library's
// service mutex: the tables are read-only after start-up and every call keeps
// its working state to itself, so any number of threads may convert at once.
// Properties are passed per call or per Converter object and never touch the
// process-wide store that TvxSetProperty sets.
//
// Results are byte for byte those of TvxConvert, TvxCompare and
// TvxDateConvert given a capacity that fits the whole result.
// Text ends at its first NUL character, as C strings do; an argument that
// holds a NUL is refused with std::invalid_argument rather than cut silently.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#if defined(TVX_DIDAZO_BUILDING) && !defined(_WIN32)
#define TVX_CXX_API __attribute__((visibility("default")))
#else
#define TVX_CXX_API
#endif

namespace tvx_didazo {

enum class Format {
    Zavuzoru,
    TvxCode,
    TvxKbd,
    Inscript,
    Ansi,
    Unicode,
    CollCode,
    Iso15919Ansi,
    Iso15919,
    Braille,
};

inline constexpr int kFormatCount = 10;

// Case-insensitive: "unicode", "Zavuzoru", ...; nullopt for any other name.
TVX_CXX_API std::optional<Format> ParseFormat(std::string_view name);
// "ZAVUZORU", "TVXCODE", ..., "BRAILLE".
TVX_CXX_API const char* FormatName(Format format);
// UTF-16 formats: UNICODE, COLLCODE, ISO15919. The others are 8-bit.
TVX_CXX_API bool IsWide(Format format);
TVX_CXX_API bool CanRead(Format format);
TVX_CXX_API bool CanWrite(Format format);

// Options of the converters that read them: "TVX_KEY_LANGUAGE",
// "TVX_KEY_BRL_NEMETH", "TVX_KEY_BRL_SUBSCRIPT", "TVX_KEY_BRL_SUPERSCRIPT".
// Keys are case-sensitive.
class TVX_CXX_API Properties {
  public:
    Properties();
    ~Properties();
    Properties(const Properties& other);
    Properties& operator=(const Properties& other);
    Properties(Properties&&) noexcept;
    Properties& operator=(Properties&&) noexcept;

    Properties& Set(std::string_view key, std::string_view value);
    std::optional<std::string> Get(std::string_view key) const;

    struct Store;  // the library's own
    const Store& store() const { return *store_; }

  private:
    std::unique_ptr<Store> store_;
};

// A text argument of either width.
class TextView {
  public:
    TextView(std::string_view narrow) : narrow_(narrow) {}
    TextView(const std::string& narrow) : narrow_(narrow) {}
    TextView(const char* narrow) : narrow_(narrow) {}
    TextView(std::u16string_view wide) : wide_(wide), isWide_(true) {}
    TextView(const std::u16string& wide) : wide_(wide), isWide_(true) {}
    TextView(const char16_t* wide) : wide_(wide), isWide_(true) {}

    bool wide() const { return isWide_; }
    std::string_view narrowText() const { return narrow_; }
    std::u16string_view wideText() const { return wide_; }
    std::size_t size() const { return isWide_ ? wide_.size() : narrow_.size(); }

  private:
    std::string_view narrow_;
    std::u16string_view wide_;
    bool isWide_ = false;
};

// Converts from one format to another. Construction checks that `from` can
// be read and `to` written (std::invalid_argument otherwise); each call
// checks that the text has the width of its format.
class TVX_CXX_API Converter {
  public:
    Converter(Format from, Format to, Properties properties = {});

    Format from() const { return from_; }
    Format to() const { return to_; }
    const Properties& properties() const { return properties_; }

    // For a narrow output format.
    std::string ToNarrow(TextView input) const;
    // For a wide output format.
    std::u16string ToWide(TextView input) const;
    // Appends the conversion to `out` (whose width must be the output's).
    void Append(TextView input, std::string& out) const;
    void Append(TextView input, std::u16string& out) const;

  private:
    Format from_;
    Format to_;
    Properties properties_;
};

TVX_CXX_API std::string ConvertToNarrow(Format from, TextView input, Format to,
                                        const Properties& properties = {});
TVX_CXX_API std::u16string ConvertToWide(Format from, TextView input, Format to,
                                         const Properties& properties = {});

// Telugu dictionary order: -1, 0 or 1, as TvxCompare (also -1 for TVXKBD,
// INSCRIPT and BRAILLE).
TVX_CXX_API int Compare(TextView first, Format firstFormat, TextView second, Format secondFormat);

// Weekday, month and AM/PM names: English to romanised Telugu (fromEnglish)
// or back.
TVX_CXX_API std::string ConvertDateNames(std::string_view input, bool fromEnglish);

}  // namespace tvx_didazo
