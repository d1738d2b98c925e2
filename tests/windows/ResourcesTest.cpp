// The Windows program's resources, read back from this test program, which is linked with the
// same compiled resource script: the program's icon in its two sizes, and the two dialog templates,
// whose every control must be the one the dialog procedures and the other platforms know.
#include "resources/DeviceDialog.h"
#include "resources/ProgramIcon.h"
#include "resources/StartDialog.h"
#include "resources/resource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The resource script and the portable templates each have their own names for these ids. The
// dialog procedures address controls by the portable ones, so a number changed on one side alone
// stops the build here instead of leaving a control unreachable.
static_assert(IDC_DEVICE_LIST == DEVICE_LIST);
static_assert(IDC_LOW_QUALITY == LOW_QUALITY_BOX);
static_assert(IDC_SPLINE_PATH == SPLINE_PATH_EDIT);
static_assert(IDC_BROWSE == BROWSE_BUTTON);

namespace {

// In a dialog template this word says that a number follows in place of a string. It is also how
// an id of -1 reads as an unsigned word, which parseDialog relies on for static texts.
constexpr std::uint16_t ORDINAL = 0xFFFF;
// The numbers by which a dialog template refers to the system's predefined window classes.
constexpr std::uint16_t BUTTON_CLASS = 0x0080;
constexpr std::uint16_t EDIT_CLASS = 0x0081;
constexpr std::uint16_t STATIC_CLASS = 0x0082;
constexpr std::uint16_t LIST_BOX_CLASS = 0x0083;

// A view into the loaded module's own memory: nothing here owns or frees it. Null bytes with size
// 0 mean that the resource was not found.
struct Resource {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
};

Resource findResource(const char* name, const char* type) {
    // A null module means the running executable, which is this test program.
    HRSRC found = FindResourceA(nullptr, name, type);
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(nullptr, found);
    return {static_cast<const unsigned char*>(LockResource(loaded)),
            SizeofResource(nullptr, found)};
}

// Reads a template front to back; every read is checked against the resource's size.
class TemplateReader {
public:
    explicit TemplateReader(Resource resource) : resource(resource) {}

    // A read that does not fit returns zero, leaves the offset where it was and sets overrun,
    // which is never cleared. Callers can therefore read a whole run of fields and check the flag
    // once at the end.
    template <typename T> T read() {
        T value{};
        if (offset + sizeof value > resource.size) {
            overrun = true;
            return value;
        }
        // Copied, not read through a cast pointer, because a field may lie at an offset that is
        // not aligned for its type.
        std::memcpy(&value, resource.bytes + offset, sizeof value);
        offset += sizeof value;
        return value;
    }

    // A UTF-16 string ended by a zero; the texts here are ASCII.
    std::string text() {
        std::string out;
        // Reading past the end yields zero, so a string that lacks its terminator ends the loop
        // too.
        for (std::uint16_t c = read<std::uint16_t>(); c != 0 && !overrun;
             c = read<std::uint16_t>()) {
            out.push_back(static_cast<char>(c));
        }
        return out;
    }

    // A class or title: an ordinal (0xFFFF and a number) or a string.
    struct NameOrOrdinal {
        std::uint16_t ordinal = 0;
        std::string name;
    };
    // The first word decides: after the marker the next word is the number; otherwise the offset
    // goes back so that this word is read again as the first character. A lone zero word gives
    // ordinal 0 and an empty name.
    NameOrOrdinal nameOrOrdinal() {
        NameOrOrdinal out;
        const std::size_t start = offset;
        if (read<std::uint16_t>() == ORDINAL) {
            out.ordinal = read<std::uint16_t>();
            return out;
        }
        offset = start;
        out.name = text();
        return out;
    }

    // Rounds the offset up to a multiple of bytes, counted from the start of the resource: with 4,
    // offset 18 becomes (18 + 3) / 4 * 4 = 20, while 20 stays 20.
    void alignTo(std::size_t bytes) { offset = (offset + bytes - 1) / bytes * bytes; }

    bool overrun = false;

private:
    Resource resource;
    std::size_t offset = 0;
};

// The control in the portable templates' form, ready to compare, beside the raw style and class,
// which the failure messages and the style checks need.
struct ParsedControl {
    DWORD style = 0;
    std::uint16_t windowClass = 0;
    DialogControl control{ControlKind::LeftText, 0, "", 0, 0, 0, 0};
    // Must be checked along with the kind: for a control that kindOf refuses, the kind stays at
    // its initial LeftText and could match by chance.
    bool known = false;
};

struct ParsedDialog {
    DWORD style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string caption;
    int pointSize = 0;
    std::string font;
    std::vector<ParsedControl> controls;
};

// The kind of control a class and style make, as the templates of resources/ name them.
bool kindOf(std::uint16_t windowClass, DWORD style, ControlKind& kind) {
    // The button type sits in the low four bits; the mask drops general window styles such as
    // WS_VISIBLE, which would spoil the comparisons below.
    const DWORD type = style & 0xF;
    switch (windowClass) {
    case BUTTON_CLASS:
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_AUTOCHECKBOX) {
            kind = type == BS_PUSHBUTTON      ? ControlKind::Button
                   : type == BS_DEFPUSHBUTTON ? ControlKind::DefaultButton
                                              : ControlKind::CheckBox;
            return true;
        }
        return false;
    case EDIT_CLASS:
        kind = ControlKind::Edit;
        return true;
    case STATIC_CLASS:
        if (type == SS_LEFT || type == SS_CENTER) {
            kind = type == SS_LEFT ? ControlKind::LeftText : ControlKind::CenteredText;
            return true;
        }
        return false;
    case LIST_BOX_CLASS:
        kind = ControlKind::ListBox;
        return true;
    default:
        return false;
    }
}

// The reads follow the binary layout of a DLGTEMPLATE and its items, so their order is fixed and
// even unused fields must be read to reach the next one. On false, the dialog may be partly
// filled.
bool parseDialog(Resource resource, ParsedDialog& dialog) {
    TemplateReader reader(resource);
    dialog.style = reader.read<DWORD>();
    reader.read<DWORD>(); // extended style
    const std::uint16_t count = reader.read<std::uint16_t>();
    dialog.x = reader.read<std::int16_t>();
    dialog.y = reader.read<std::int16_t>();
    dialog.width = reader.read<std::int16_t>();
    dialog.height = reader.read<std::int16_t>();
    reader.nameOrOrdinal(); // menu
    reader.nameOrOrdinal(); // window class
    dialog.caption = reader.text();
    // Size and font name are present just when this style bit is set. Reading them without it, or
    // passing over them with it, would misplace all the controls that follow.
    if ((dialog.style & DS_SETFONT) != 0) {
        dialog.pointSize = reader.read<std::uint16_t>();
        dialog.font = reader.text();
    }
    // Stopping at an overrun keeps a damaged count, which can be as high as 65535, from filling
    // the list with empty controls.
    for (int i = 0; i < count && !reader.overrun; ++i) {
        // Each item starts on a 4-byte boundary, while the strings before it can end on any 2-byte
        // one.
        reader.alignTo(4);
        ParsedControl parsed;
        parsed.style = reader.read<DWORD>();
        reader.read<DWORD>();
        DialogControl& c = parsed.control;
        c.x = reader.read<std::int16_t>();
        c.y = reader.read<std::int16_t>();
        c.width = reader.read<std::int16_t>();
        c.height = reader.read<std::int16_t>();
        const std::uint16_t id = reader.read<std::uint16_t>();
        // Static texts have no id of their own: -1 here, 0 in the portable templates.
        c.id = id == ORDINAL ? 0 : id;
        // A class given by name leaves the ordinal at 0, which kindOf does not recognise, so the
        // control shows up as unknown.
        parsed.windowClass = reader.nameOrOrdinal().ordinal;
        c.text = reader.nameOrOrdinal().name;
        const std::uint16_t extra = reader.read<std::uint16_t>();
        for (int b = 0; b < extra; ++b) {
            reader.read<std::uint8_t>();
        }
        // c refers into parsed, so the kind has to be set before parsed is copied into the list.
        parsed.known = kindOf(parsed.windowClass, parsed.style, c.kind);
        dialog.controls.push_back(parsed);
    }
    return !reader.overrun;
}

void expectSameControls(const ParsedDialog& parsed, const DialogTemplate& expected) {
    // This ends just this function, not the calling test, and keeps the loop from indexing past
    // the shorter list.
    ASSERT_EQ(parsed.controls.size(), expected.controls.size());
    for (std::size_t i = 0; i < expected.controls.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        const ParsedControl& p = parsed.controls[i];
        const DialogControl& e = expected.controls[i];
        EXPECT_TRUE(p.known) << "class " << p.windowClass << ", style " << p.style;
        EXPECT_EQ(p.control.kind, e.kind);
        EXPECT_EQ(p.control.id, e.id);
        EXPECT_EQ(p.control.text, e.text);
        EXPECT_EQ(p.control.x, e.x);
        EXPECT_EQ(p.control.y, e.y);
        EXPECT_EQ(p.control.width, e.width);
        EXPECT_EQ(p.control.height, e.height);
        // Compared with the whole mask because a plain non-zero check would pass with one of the
        // two bits missing.
        EXPECT_TRUE((p.style & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE));
    }
}

void expectSameDialog(const ParsedDialog& parsed, const DialogTemplate& expected) {
    EXPECT_EQ(parsed.caption, expected.caption);
    EXPECT_EQ(parsed.width, expected.width);
    EXPECT_EQ(parsed.height, expected.height);
    EXPECT_EQ((parsed.style & WS_SYSMENU) != 0, expected.systemMenu);
    EXPECT_EQ((parsed.style & DS_SYSMODAL) != 0, expected.topmost);
    // Dialog coordinates are measured in units of the dialog's font, so equal numbers make equal
    // sizes only if the font is the same.
    EXPECT_EQ(parsed.pointSize, 8);
    EXPECT_EQ(parsed.font, "MS Sans Serif");
    expectSameControls(parsed, expected);
}

TEST(DialogResources, DeviceIsTheDeviceDialog) {
    const Resource resource = findResource("DEVICE", MAKEINTRESOURCEA(5)); // RT_DIALOG
    ASSERT_NE(resource.bytes, nullptr);
    ParsedDialog dialog;
    ASSERT_TRUE(parseDialog(resource, dialog));
    expectSameDialog(dialog, deviceDialogTemplate());
    EXPECT_EQ(dialog.x, 20);
    EXPECT_EQ(dialog.y, 20);
    const DWORD styles = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_CENTER | DS_SETFONT;
    EXPECT_EQ(dialog.style & styles, styles);
    EXPECT_EQ(dialog.style & (DS_MODALFRAME | DS_SYSMODAL), 0u);
    // Asserted again here, since a failed count inside expectSameDialog returns to this test, and
    // controls[0] is read next.
    ASSERT_EQ(dialog.controls.size(), 3u);
    // Without LBS_NOTIFY the list would not report double clicks to the dialog; without
    // LBS_NOINTEGRALHEIGHT the system may shrink it to a whole number of lines.
    const DWORD list = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    EXPECT_EQ(dialog.controls[0].style & list, list);
}

TEST(DialogResources, StartDlgIsTheStartDialog) {
    const Resource resource = findResource("STARTDLG", MAKEINTRESOURCEA(5));
    ASSERT_NE(resource.bytes, nullptr);
    ParsedDialog dialog;
    ASSERT_TRUE(parseDialog(resource, dialog));
    expectSameDialog(dialog, startDialogTemplate());
    const DWORD styles = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                         DS_CENTER | DS_3DLOOK | DS_SYSMODAL | DS_SETFONT;
    EXPECT_EQ(dialog.style & styles, styles);
    ASSERT_EQ(dialog.controls.size(), 7u);
    // Automatic scrolling lets a path longer than the visible field be typed.
    EXPECT_NE(dialog.controls[3].style & ES_AUTOHSCROLL, 0u);
}

// A directory entry of an icon group: the sizes an icon comes in and the resources holding
// them.
#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitsPerPixel;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// The program's picture at (x, y) from the top, halved size times over: each pixel is the mean of
// the block of the full picture it covers, colours weighted by their alpha.
std::array<int, 4> programIconPixel(int x, int y, int halvings) {
    const WindowIcon& icon = programIcon();
    const int block = 1 << halvings;
    std::array<int, 4> sum{};
    for (int dy = 0; dy < block; ++dy) {
        for (int dx = 0; dx < block; ++dx) {
            // For example, with block 2, pixel (3, 1) and dx = 1, dy = 0, this is row 2, column 7
            // of the full picture, at four bytes a pixel.
            const std::uint8_t* p =
                icon.rgba +
                (static_cast<std::size_t>(y * block + dy) * icon.width + x * block + dx) * 4;
            for (int c = 0; c < 3; ++c) {
                sum[c] += p[c] * p[3];
            }
            sum[3] += p[3];
        }
    }
    std::array<int, 4> mean{};
    for (int c = 0; c < 3; ++c) {
        // Adding half the divisor rounds to nearest. One opaque pixel with red 200 among three
        // fully transparent ones gives (51000 + 127) / 255 = 200, so the transparent ones do not
        // darken it; its alpha becomes (255 + 2) / 4 = 64. A block with no alpha at all gets
        // colour 0, avoiding a division by zero.
        mean[c] = sum[3] == 0 ? 0 : (sum[c] + sum[3] / 2) / sum[3];
    }
    mean[3] = (sum[3] + block * block / 2) / (block * block);
    return mean;
}

TEST(IconResource, IsTheProgramIconAtItsSizeAndHalved) {
    const Resource group = findResource(MAKEINTRESOURCEA(IDI_SANDREL), MAKEINTRESOURCEA(14));
    ASSERT_NE(group.bytes, nullptr) << "no icon group " << IDI_SANDREL;
    ASSERT_GE(group.size, 6u);
    // Three words open the group: a reserved one, the type and the number of entries. The entries
    // follow at byte 6.
    std::uint16_t header[3];
    std::memcpy(header, group.bytes, sizeof header);
    EXPECT_EQ(header[1], 1); // an icon
    ASSERT_EQ(header[2], 2);
    ASSERT_GE(group.size, 6 + 2 * sizeof(GroupIconEntry));
    ASSERT_EQ(IDI_SANDREL, PROGRAM_ICON_ID);

    // Counting down matches the stored order: entry 0 is the halved picture and entry 1 the full
    // one.
    for (int halvings = 1; halvings >= 0; --halvings) {
        const int size = PROGRAM_ICON_SIZE >> halvings;
        SCOPED_TRACE("size " + std::to_string(size));
        GroupIconEntry entry;
        std::memcpy(&entry, group.bytes + 6 + (1 - halvings) * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.width, size);
        EXPECT_EQ(entry.height, size);
        EXPECT_EQ(entry.bitsPerPixel, 32);

        // Windows picks this image for this size and makes an icon of it.
        const int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group.bytes), TRUE, size, size,
                                                   LR_DEFAULTCOLOR);
        EXPECT_EQ(id, entry.id);
        const Resource image = findResource(MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));
        ASSERT_NE(image.bytes, nullptr);
        ASSERT_EQ(image.size, entry.bytes);
        HICON icon =
            CreateIconFromResourceEx(const_cast<BYTE*>(image.bytes), static_cast<DWORD>(image.size),
                                     TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr);
        // The icon was created without LR_SHARED, so it belongs to the caller and has to be
        // destroyed.
        DestroyIcon(icon);

        // The picture, bottom row first, blue, green, red and alpha, is the program's.
        BITMAPINFOHEADER bitmap;
        // At least, not exactly: a transparency mask follows the colour pixels. It is also why the
        // header's height below is twice the picture's.
        ASSERT_GE(image.size, sizeof bitmap + static_cast<std::size_t>(size) * size * 4);
        std::memcpy(&bitmap, image.bytes, sizeof bitmap);
        EXPECT_EQ(bitmap.biWidth, size);
        EXPECT_EQ(bitmap.biHeight, 2 * size);
        EXPECT_EQ(bitmap.biBitCount, 32);
        int wrong = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Rows are stored from the bottom up: in a picture 16 pixels high, y = 0 is stored
                // row 15.
                const unsigned char* stored =
                    image.bytes + sizeof bitmap +
                    (static_cast<std::size_t>(size - 1 - y) * size + x) * 4;
                const std::array<int, 4> expected = programIconPixel(x, y, halvings);
                const int rgba[4] = {stored[2], stored[1], stored[0], stored[3]};
                for (int c = 0; c < 4; ++c) {
                    // A difference of one step per channel is allowed for rounding. Mismatches are
                    // counted so that a wrong picture gives a single failure per size instead of
                    // one for each channel of each pixel.
                    wrong += std::abs(rgba[c] - expected[c]) > 1 ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
