/*
 * Turns the text of a resource script into tables of dialog templates and of icon, bitmap and
 * cursor file names. A lexer cuts the text into tokens and collects the numbers of #define lines
 * as it passes them; a recursive-descent parser, one token ahead, looks those names up and fills
 * the tables. A resource is keyed as "#n" when its name is or stands for a number, else by its
 * name in upper case, and the two key functions at the end build the same forms for lookups. The
 * first error ends the parse with a ResourceScriptError that names the line.
 */
#include "platform/win16/resource_script.h"

#include <cctype>
#include <cstdlib>

namespace win16 {

namespace {

// The default kind is End, so a token left unfilled means the end of the text. value counts only
// for a Number, whose text keeps the spelling of the script for messages; a String's text has its
// quotes already removed.
struct Token {
    enum class Kind { Word, Number, String, Symbol, End } kind = Kind::End;
    std::string text;
    long value = 0;
    int line = 0;
};

// Holds only a view of the script, so the text has to outlive the lexer.
class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token next() {
        skip_space();
        Token t;
        // Taken after skip_space(), so that it is the line the token stands on and not the one
        // where the previous token ended.
        t.line = line_;
        if (pos_ >= text_.size()) return t;
        const char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            t.kind = Token::Kind::String;
            while (true) {
                // Text cannot run over a line end, so a forgotten quote is reported on its own
                // line. Backslashes have no special meaning here and are kept as they stand.
                if (pos_ >= text_.size() || text_[pos_] == '\n') fail(line_, "unterminated text");
                const char d = text_[pos_++];
                if (d == '"') {
                    // A doubled quote stands for one quote inside the text: "a""b" gives a"b.
                    if (pos_ < text_.size() && text_[pos_] == '"') {
                        t.text += '"';
                        ++pos_;
                        continue;
                    }
                    break;
                }
                t.text += d;
            }
            return t;
        }
        // A minus right before a digit is part of the number. Before a name or a blank it comes
        // out as a symbol, and Parser::number() applies it.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '-' && pos_ + 1 < text_.size() &&
             std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
            std::size_t end = pos_ + 1;
            // Letters are taken along so that 0x1F and 10L stay in one piece; the check below then
            // refuses leftovers such as the "ab" of 12ab.
            while (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end])))
                ++end;
            t.kind = Token::Kind::Number;
            t.text = std::string(text_.substr(pos_, end - pos_));
            char* stop = nullptr;
            // Base 0 follows the C prefixes: 0x10 is 16 and 010 is 8. In 10L the conversion stops
            // at the L, which is then stepped over.
            t.value = std::strtol(t.text.c_str(), &stop, 0);
            if (*stop == 'L' || *stop == 'l') ++stop;
            if (*stop != '\0') fail(line_, "bad number '" + t.text + "'");
            pos_ = end;
            return t;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = pos_;
            // The dot lets an unquoted file name such as APP.ICO come out as a single word.
            while (end < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[end])) ||
                                          text_[end] == '_' || text_[end] == '.'))
                ++end;
            t.kind = Token::Kind::Word;
            t.text = std::string(text_.substr(pos_, end - pos_));
            pos_ = end;
            return t;
        }
        // Any other character becomes a symbol of its own, so a stray one is refused by the parser
        // where it does not fit.
        t.kind = Token::Kind::Symbol;
        t.text = std::string(1, c);
        ++pos_;
        return t;
    }

    // Marked noreturn, so parser functions that return a value may end in a call to it.
    [[noreturn]] static void fail(int line, const std::string& message) {
        throw ResourceScriptError("line " + std::to_string(line) + ": " + message);
    }

    // Filled while tokens are read, so a name is known only after its #define has been passed. The
    // parser looks names up here with their exact case.
    std::map<std::string, long> defines;

  private:
    // Stops at the next token or at the end of the text. Blanks leave at_line_start_ alone, so an
    // indented '#' still opens a directive; after a token on the same line it is an ordinary
    // symbol.
    void skip_space() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                at_line_start_ = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '#' && at_line_start_) {
                directive();
            } else if (text_.substr(pos_, 2) == "//") {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else if (text_.substr(pos_, 2) == "/*") {
                const auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) fail(line_, "unterminated comment");
                // Line ends inside the comment are counted, or the line numbers in later messages
                // would be too low.
                for (auto i = pos_; i < end; ++i)
                    if (text_[i] == '\n') ++line_;
                pos_ = end + 2;
            } else {
                at_line_start_ = false;
                return;
            }
        }
    }

    // #define NAME NUMBER is kept; #include and the other directives are skipped.
    void directive() {
        // Conditions are skipped, not evaluated, so the text of both branches of an #ifdef is
        // read. pos_ is left on the line end, which skip_space() then counts.
        const auto end = text_.find('\n', pos_);
        const std::string line(
            text_.substr(pos_, end == std::string_view::npos ? text_.npos : end - pos_));
        pos_ = end == std::string_view::npos ? text_.size() : end;
        if (line.rfind("#define", 0) == 0) {
            std::size_t i = 7;
            auto skip = [&] {
                while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
                    ++i;
            };
            skip();
            const auto name_start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                ++i;
            const std::string name = line.substr(name_start, i - name_start);
            skip();
            char* stop = nullptr;
            // Whatever follows the number is ignored, so "#define IDD_MAIN 100 // main" keeps 100.
            // When no number can be read, stop does not move and the name is not kept. A later
            // #define of the same name replaces the value.
            const long value = std::strtol(line.c_str() + i, &stop, 0);
            if (!name.empty() && stop != line.c_str() + i) defines[name] = value;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool at_line_start_ = true;
};

// Names that number() accepts without a #define. The keys have to be in upper case, because it
// looks up the upper-case form; a style missing from this table is refused as an unknown name.
const std::map<std::string, DWORD>& style_names() {
    static const std::map<std::string, DWORD> names = {
        {"WS_OVERLAPPED", WS_OVERLAPPED},
        {"WS_POPUP", WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_MINIMIZE", WS_MINIMIZE},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
        {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
        {"WS_MAXIMIZE", WS_MAXIMIZE},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
        {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
        {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
        {"DS_ABSALIGN", DS_ABSALIGN},
        {"DS_SYSMODAL", DS_SYSMODAL},
        {"DS_LOCALEDIT", DS_LOCALEDIT},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_NOIDLEMSG", DS_NOIDLEMSG},
        {"SS_LEFT", SS_LEFT},
        {"SS_CENTER", SS_CENTER},
        {"SS_RIGHT", SS_RIGHT},
        {"SS_ICON", SS_ICON},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"BS_RADIOBUTTON", BS_RADIOBUTTON},
        {"BS_GROUPBOX", BS_GROUPBOX},
        {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    };
    return names;
}

// Recursive descent with one token of lookahead: token_ is the next token not yet used, and each
// function leaves it on the first token after what it has read.
class Parser {
  public:
    // The first token is read here, so a script can already fail in the constructor.
    explicit Parser(std::string_view text) : lexer_(text) { advance(); }

    ResourceScript parse() {
        ResourceScript script;
        while (token_.kind != Token::Kind::End) {
            const Token name = take();
            if (name.kind != Token::Kind::Word && name.kind != Token::Kind::Number)
                Lexer::fail(name.line, "resource name expected, found '" + name.text + "'");
            const Token type = take_word("resource type");
            const std::string kind = upper_text(type.text);
            const std::string key = key_of(name);
            skip_memory_options();
            if (kind == "DIALOG") {
                // Two resources of one kind with the same key do not clash: the later one replaces
                // the earlier.
                script.dialogs[key] = dialog(key);
            } else if (kind == "ICON" || kind == "BITMAP" || kind == "CURSOR") {
                const Token file = take();
                if (file.kind != Token::Kind::String && file.kind != Token::Kind::Word)
                    Lexer::fail(file.line, "file name expected");
                auto& table = kind == "ICON"     ? script.icons
                              : kind == "BITMAP" ? script.bitmaps
                                                 : script.cursors;
                table[key] = file.text;
            } else {
                Lexer::fail(type.line, "unknown resource type '" + type.text + "'");
            }
        }
        return script;
    }

  private:
    static std::string upper_text(std::string_view s) {
        std::string u(s);
        for (auto& c : u)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return u;
    }

    // A number 5 and a name defined as 5 both give "#5", so a resource is found under either. A
    // name without a #define is its own key in upper case.
    std::string key_of(const Token& name) {
        if (name.kind == Token::Kind::Number) return "#" + std::to_string(name.value);
        if (auto d = lexer_.defines.find(name.text); d != lexer_.defines.end())
            return "#" + std::to_string(d->second);
        return upper_text(name.text);
    }

    void advance() { token_ = lexer_.next(); }
    Token take() {
        Token t = token_;
        advance();
        return t;
    }
    Token take_word(const char* what) {
        if (token_.kind != Token::Kind::Word)
            Lexer::fail(token_.line, std::string(what) + " expected");
        return take();
    }
    // word has to be given in upper case, as only the token is converted.
    bool at_word(std::string_view word) const {
        return token_.kind == Token::Kind::Word && upper_text(token_.text) == word;
    }
    bool at_symbol(char c) const {
        return token_.kind == Token::Kind::Symbol && token_.text[0] == c;
    }
    void comma() {
        if (!at_symbol(',')) Lexer::fail(token_.line, "',' expected");
        advance();
    }
    bool optional_comma() {
        if (!at_symbol(',')) return false;
        advance();
        return true;
    }

    // The options are accepted before the resource's own data and dropped. The first word that is
    // not one of them ends the loop and stays in token_ for the caller.
    void skip_memory_options() {
        static const char* const options[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PRELOAD",
                                              "LOADONCALL",  "PURE",     "IMPURE"};
        while (token_.kind == Token::Kind::Word) {
            bool found = false;
            for (const char* o : options)
                found = found || at_word(o);
            if (!found) return;
            advance();
        }
    }

    long number() {
        bool negative = false;
        if (at_symbol('-')) {
            negative = true;
            advance();
        }
        long v = 0;
        if (token_.kind == Token::Kind::Number) {
            v = token_.value;
        } else if (token_.kind == Token::Kind::Word) {
            // The script's own #define comes before the built-in styles, so it can give a style
            // name another value. A #define must match in case, a style name need not.
            if (auto d = lexer_.defines.find(token_.text); d != lexer_.defines.end())
                v = d->second;
            else if (auto s = style_names().find(upper_text(token_.text)); s != style_names().end())
                v = static_cast<long>(s->second);
            else
                Lexer::fail(token_.line, "unknown name '" + token_.text + "'");
        } else {
            Lexer::fail(token_.line, "number expected");
        }
        advance();
        return negative ? -v : v;
    }

    // term { '|' term }, where a term is a number or name, or NOT term (removes its bits).
    DWORD style(DWORD base) {
        // Terms apply from left to right on top of base. From WS_CHILD | WS_VISIBLE, "NOT
        // WS_VISIBLE | WS_BORDER" leaves WS_CHILD | WS_BORDER; NOT clears bits set by base or by
        // earlier terms, and a later term may set them again.
        DWORD v = base;
        bool first = true;
        do {
            // Steps over the '|' that made the loop go round; the first term has none before it.
            if (!first) advance();
            first = false;
            if (at_word("NOT")) {
                advance();
                v &= ~static_cast<DWORD>(number());
            } else {
                v |= static_cast<DWORD>(number());
            }
        } while (at_symbol('|'));
        return v;
    }

    // A number takes the "#n" form of the resource keys, so an ICON control given 5 names the icon
    // stored as "#5". A word stays as written and is not looked up among the #defines.
    std::string text_or_name() {
        if (token_.kind == Token::Kind::String || token_.kind == Token::Kind::Word) {
            return take().text;
        }
        if (token_.kind == Token::Kind::Number) return "#" + std::to_string(take().value);
        Lexer::fail(token_.line, "text expected");
    }

    DialogTemplate dialog(const std::string& key) {
        DialogTemplate d;
        d.name = key;
        d.x = static_cast<int>(number());
        comma();
        d.y = static_cast<int>(number());
        comma();
        d.cx = static_cast<int>(number());
        comma();
        d.cy = static_cast<int>(number());
        bool style_given = false;
        // The statements between the size and BEGIN may come in any order; the first token that
        // starts none of them ends the loop.
        while (true) {
            if (at_word("STYLE")) {
                advance();
                d.style = style(0);
                style_given = true;
            } else if (at_word("CAPTION")) {
                advance();
                if (token_.kind != Token::Kind::String)
                    Lexer::fail(token_.line, "caption text expected");
                d.caption = take().text;
                // Once the script has given its own STYLE, a later CAPTION sets only the text and
                // leaves the bits alone.
                if (!style_given) d.style |= WS_CAPTION;
            } else if (at_word("FONT")) {
                advance();
                d.font_size = static_cast<int>(number());
                comma();
                if (token_.kind != Token::Kind::String)
                    Lexer::fail(token_.line, "font name expected");
                d.font = take().text;
                d.style |= DS_SETFONT;
            } else if (at_word("CLASS") || at_word("MENU")) {
                // Read to get past it, but the name is not kept in the template.
                advance();
                text_or_name();
            } else {
                break;
            }
        }
        if (!(at_word("BEGIN") || at_symbol('{'))) Lexer::fail(token_.line, "BEGIN expected");
        advance();
        while (!(at_word("END") || at_symbol('}'))) {
            // Without this test a script that breaks off would be reported by control() as lacking
            // a control statement instead of its END.
            if (token_.kind == Token::Kind::End) Lexer::fail(token_.line, "END expected");
            d.controls.push_back(control());
        }
        advance();
        return d;
    }

    // Reads one statement of a dialog's body. CONTROL spells out class and style before the
    // position; the short forms take the class from a table and may add a style after the
    // position.
    ControlTemplate control() {
        const Token statement = take_word("control statement");
        const std::string kind = upper_text(statement.text);
        ControlTemplate c;
        constexpr DWORD child = WS_CHILD | WS_VISIBLE;
        auto position = [&](bool size_optional) {
            c.x = static_cast<int>(number());
            comma();
            c.y = static_cast<int>(number());
            // Only ICON may leave out its size. With no comma after y, cx and cy keep the values a
            // new ControlTemplate has.
            if (size_optional && !at_symbol(',')) return;
            comma();
            c.cx = static_cast<int>(number());
            comma();
            c.cy = static_cast<int>(number());
        };
        if (kind == "CONTROL") {
            c.text = text_or_name();
            comma();
            c.id = static_cast<int>(number());
            comma();
            c.class_name = upper_text(text_or_name());
            comma();
            // Starting from child makes each control a visible child window unless the script
            // takes a bit away with NOT.
            c.style = style(child);
            comma();
            position(false);
            return c;
        }
        struct Simple {
            const char* name;
            const char* class_name;
            DWORD style;
        };
        // The class and starting style of each short form. Static texts carry WS_GROUP; the push
        // buttons and check boxes carry WS_TABSTOP, which radio buttons and group boxes do not get
        // by themselves.
        static const Simple simple[] = {
            {"LTEXT", "STATIC", SS_LEFT | WS_GROUP},
            {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP},
            {"CTEXT", "STATIC", SS_CENTER | WS_GROUP},
            {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP},
            {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP},
            {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON},
            {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON},
            {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP},
            {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP},
            {"GROUPBOX", "BUTTON", BS_GROUPBOX},
            {"ICON", "STATIC", SS_ICON},
        };
        for (const auto& s : simple) {
            if (kind != s.name) continue;
            c.text = text_or_name();
            comma();
            c.id = static_cast<int>(number());
            comma();
            c.class_name = s.class_name;
            position(kind == "ICON");
            c.style = child | s.style;
            // The script's style builds on the defaults instead of replacing them: an LTEXT ending
            // in ", NOT WS_GROUP" loses just that bit.
            if (optional_comma()) c.style = style(c.style);
            return c;
        }
        Lexer::fail(statement.line, "unknown control statement '" + statement.text + "'");
    }

    Lexer lexer_;
    Token token_;
};

} // namespace

// The parser lives only for this call, so its view of the text does not outlast it. Errors leave
// as a ResourceScriptError, without a partial result.
ResourceScript parse_resource_script(std::string_view text) {
    return Parser(text).parse();
}

std::string resource_key_of_text(std::string_view name) {
    std::string u(name);
    for (auto& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The number is rewritten so that "#007" and "#7" give one key, "#7". A lone "#" stays as it
    // is, and a '#' with no digits after it gives "#0".
    if (u.size() > 1 && u[0] == '#') return "#" + std::to_string(std::atoi(u.c_str() + 1));
    return u;
}

std::string resource_key(LPCSTR name) {
    // Has to come first: such a name is a small number held in the pointer itself, not the address
    // of any text. A value of 5 gives "#5", as key_of() does for a resource numbered 5.
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return resource_key_of_text(name);
}

} // namespace win16
