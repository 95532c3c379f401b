#include "text/Format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>

#include "text/StringUtils.h"

namespace {

enum class ArgumentSize { Default, Char, Short, Long, LongLong, Bits64, Bits32, Size, IntMax, PtrDiff, LongDouble, Wide };

struct Conversion {
    std::string flags;
    std::optional<int> width;
    std::optional<int> precision;
    ArgumentSize size = ArgumentSize::Default;
    char type = 0;
};

std::wstring Widen(const std::string& text)
{
    return AnsiToWide(text);
}

std::string Narrow(const std::wstring& text)
{
    return WideToAnsi(text);
}

// Widths and precisions beyond this are taken as a malformed format rather than as a request
// for megabytes of padding.
constexpr int kLargestCount = 1'000'000;

template <typename Char>
bool IsDigit(Char character)
{
    return character >= '0' && character <= '9';
}

template <typename Char>
bool IsFlag(Char character)
{
    return character == '-' || character == '+' || character == ' ' || character == '#' || character == '0';
}

// Formats one conversion at a time; numbers go through the C library, text is converted to
// the output width and padded here.
template <typename Char>
class Formatter {
public:
    using Text = std::basic_string<Char>;

    Formatter(const Char* format, va_list arguments) : cursor_(format) { va_copy(arguments_, arguments); }
    ~Formatter() { va_end(arguments_); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    std::optional<Text> Run()
    {
        Text out;
        while (*cursor_ != 0) {
            if (*cursor_ != '%') {
                out.push_back(*cursor_++);
                continue;
            }
            ++cursor_;
            if (*cursor_ == '%') {
                out.push_back(*cursor_++);
                continue;
            }
            const std::optional<Conversion> conversion = ParseConversion();
            if (!conversion || !Append(*conversion, out)) {
                return std::nullopt;
            }
        }
        return out;
    }

private:
    static constexpr bool kWideOutput = sizeof(Char) != 1;

    std::optional<Conversion> ParseConversion()
    {
        Conversion conversion;
        while (IsFlag(*cursor_)) {
            conversion.flags.push_back(static_cast<char>(*cursor_++));
        }
        conversion.width = ParseCount();
        if (conversion.width && *conversion.width < 0) {
            conversion.flags.push_back('-');
            conversion.width = -*conversion.width;
        }
        if (*cursor_ == '.') {
            ++cursor_;
            conversion.precision = ParseCount().value_or(0);
            if (*conversion.precision < 0) {
                conversion.precision.reset();
            }
        }
        conversion.size = ParseSize();
        const auto type = static_cast<std::make_unsigned_t<Char>>(*cursor_);
        if (countTooLarge_ || type == 0 || type >= 0x80) {
            return std::nullopt;
        }
        conversion.type = static_cast<char>(*cursor_++);
        return conversion;
    }

    std::optional<int> ParseCount()
    {
        if (*cursor_ == '*') {
            ++cursor_;
            const int count = va_arg(arguments_, int);
            countTooLarge_ = countTooLarge_ || count > kLargestCount || count < -kLargestCount;
            return countTooLarge_ ? 0 : count;
        }
        if (!IsDigit(*cursor_)) {
            return std::nullopt;
        }
        int count = 0;
        while (IsDigit(*cursor_)) {
            count = count * 10 + (*cursor_++ - '0');
            if (count > kLargestCount) {
                countTooLarge_ = true;
                count = 0;
            }
        }
        return count;
    }

    bool Follows(const char* text)
    {
        const std::size_t length = std::strlen(text);
        for (std::size_t i = 0; i < length; ++i) {
            if (cursor_[i] != static_cast<Char>(text[i])) {
                return false;
            }
        }
        cursor_ += length;
        return true;
    }

    ArgumentSize ParseSize()
    {
        if (Follows("I64")) {
            return ArgumentSize::Bits64;
        }
        if (Follows("I32")) {
            return ArgumentSize::Bits32;
        }
        static constexpr std::pair<const char*, ArgumentSize> kModifiers[] = {
            {"hh", ArgumentSize::Char}, {"h", ArgumentSize::Short},   {"ll", ArgumentSize::LongLong},
            {"l", ArgumentSize::Long},  {"I", ArgumentSize::Size},    {"z", ArgumentSize::Size},
            {"j", ArgumentSize::IntMax}, {"t", ArgumentSize::PtrDiff}, {"L", ArgumentSize::LongDouble},
            {"w", ArgumentSize::Wide},
        };
        for (const auto& [text, size] : kModifiers) {
            if (Follows(text)) {
                return size;
            }
        }
        return ArgumentSize::Default;
    }

    bool Append(const Conversion& conversion, Text& out)
    {
        switch (conversion.type) {
        case 'd':
        case 'i':
            return AppendNumber(conversion, SignedArgument(conversion.size), out);
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            return AppendNumber(conversion, UnsignedArgument(conversion.size), out);
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (conversion.size == ArgumentSize::LongDouble) {
                return AppendNumber(conversion, va_arg(arguments_, long double), out);
            }
            return AppendNumber(conversion, va_arg(arguments_, double), out);
        case 'p':
            return AppendNumber(conversion, va_arg(arguments_, void*), out);
        case 's':
        case 'S':
            AppendPadded(conversion, StringArgument(conversion), out);
            return true;
        case 'c':
        case 'C':
            AppendPadded(conversion, CharacterArgument(conversion), out);
            return true;
        default:
            return false;
        }
    }

    long long SignedArgument(ArgumentSize size)
    {
        switch (size) {
        case ArgumentSize::Char:
            return static_cast<signed char>(va_arg(arguments_, int));
        case ArgumentSize::Short:
            return static_cast<short>(va_arg(arguments_, int));
        case ArgumentSize::Long:
            return va_arg(arguments_, long);
        case ArgumentSize::LongLong:
        case ArgumentSize::Bits64:
            return va_arg(arguments_, long long);
        case ArgumentSize::Size:
        case ArgumentSize::PtrDiff:
            return va_arg(arguments_, std::ptrdiff_t);
        case ArgumentSize::IntMax:
            return va_arg(arguments_, std::intmax_t);
        default:
            return va_arg(arguments_, int);
        }
    }

    unsigned long long UnsignedArgument(ArgumentSize size)
    {
        switch (size) {
        case ArgumentSize::Char:
            return static_cast<unsigned char>(va_arg(arguments_, unsigned int));
        case ArgumentSize::Short:
            return static_cast<unsigned short>(va_arg(arguments_, unsigned int));
        case ArgumentSize::Long:
            return va_arg(arguments_, unsigned long);
        case ArgumentSize::LongLong:
        case ArgumentSize::Bits64:
            return va_arg(arguments_, unsigned long long);
        case ArgumentSize::Size:
        case ArgumentSize::PtrDiff:
            return va_arg(arguments_, std::size_t);
        case ArgumentSize::IntMax:
            return va_arg(arguments_, std::uintmax_t);
        default:
            return va_arg(arguments_, unsigned int);
        }
    }

    // Whether a %s or %c argument has the output's own width: the letter's case says so unless
    // a length modifier names the width outright.
    static bool ArgumentIsWide(const Conversion& conversion)
    {
        if (conversion.size == ArgumentSize::Short) {
            return false;
        }
        if (conversion.size == ArgumentSize::Long || conversion.size == ArgumentSize::Wide) {
            return true;
        }
        const bool lowerCase = conversion.type == 's' || conversion.type == 'c';
        return lowerCase == kWideOutput;
    }

    Text StringArgument(const Conversion& conversion)
    {
        if (ArgumentIsWide(conversion)) {
            const wchar_t* text = va_arg(arguments_, const wchar_t*);
            return Truncated(text == nullptr ? std::wstring(L"(null)") : std::wstring(text), conversion.precision);
        }
        const char* text = va_arg(arguments_, const char*);
        return Truncated(text == nullptr ? std::string("(null)") : std::string(text), conversion.precision);
    }

    Text CharacterArgument(const Conversion& conversion)
    {
        if (ArgumentIsWide(conversion)) {
            return ToOutput(std::wstring(1, static_cast<wchar_t>(va_arg(arguments_, wint_t))));
        }
        return ToOutput(std::string(1, static_cast<char>(va_arg(arguments_, int))));
    }

    template <typename SourceText>
    static Text Truncated(const SourceText& text, const std::optional<int> precision)
    {
        Text converted = ToOutput(text);
        if (precision && converted.size() > static_cast<std::size_t>(*precision)) {
            converted.resize(static_cast<std::size_t>(*precision));
        }
        return converted;
    }

    static Text ToOutput(const std::wstring& text)
    {
        if constexpr (kWideOutput) {
            return text;
        } else {
            return Narrow(text);
        }
    }

    static Text ToOutput(const std::string& text)
    {
        if constexpr (kWideOutput) {
            return Widen(text);
        } else {
            return text;
        }
    }

    static void AppendPadded(const Conversion& conversion, const Text& text, Text& out)
    {
        const std::size_t width = static_cast<std::size_t>(conversion.width.value_or(0));
        const std::size_t padding = width > text.size() ? width - text.size() : 0;
        const bool leftJustified = conversion.flags.find('-') != std::string::npos;
        if (!leftJustified) {
            out.append(padding, static_cast<Char>(' '));
        }
        out.append(text);
        if (leftJustified) {
            out.append(padding, static_cast<Char>(' '));
        }
    }

    template <typename Value>
    bool AppendNumber(const Conversion& conversion, Value value, Text& out)
    {
        std::string libraryFormat = "%" + conversion.flags;
        if (conversion.width) {
            libraryFormat += std::to_string(*conversion.width);
        }
        if (conversion.precision) {
            libraryFormat += "." + std::to_string(*conversion.precision);
        }
        if constexpr (std::is_same_v<Value, long long> || std::is_same_v<Value, unsigned long long>) {
            libraryFormat += "ll";
        } else if constexpr (std::is_same_v<Value, long double>) {
            libraryFormat += "L";
        }
        libraryFormat.push_back(conversion.type);
        const int length = std::snprintf(nullptr, 0, libraryFormat.c_str(), value);
        if (length < 0) {
            return false;
        }
        std::string digits(static_cast<std::size_t>(length) + 1, '\0');
        std::snprintf(digits.data(), digits.size(), libraryFormat.c_str(), value);
        digits.resize(static_cast<std::size_t>(length));
        out.append(digits.begin(), digits.end());
        return true;
    }

    const Char* cursor_;
    va_list arguments_;
    bool countTooLarge_ = false;
};

template <typename Char>
std::basic_string<Char> FormatWith(const Char* format, va_list arguments)
{
    if (format == nullptr) {
        return {};
    }
    Formatter<Char> formatter(format, arguments);
    return formatter.Run().value_or(std::basic_string<Char>());
}

}  // namespace

std::wstring VFormatW(const wchar_t* format, va_list arguments)
{
    return FormatWith(format, arguments);
}

std::wstring FormatW(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::wstring text = VFormatW(format, arguments);
    va_end(arguments);
    return text;
}

std::string VFormatA(const char* format, va_list arguments)
{
    return FormatWith(format, arguments);
}

std::string FormatA(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = VFormatA(format, arguments);
    va_end(arguments);
    return text;
}
