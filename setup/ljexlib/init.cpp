// INIT: the module inits. Each asks the driver where its board elements' register and memory
// windows lie, keeps far pointers to them in the slots of the pointer tables, derives its
// settings, and writes its defaults while the driver variable block is not yet initialised.
// A window that cannot be reached detaches the card, releases every pointer and gives the
// module's error code.
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_access.h"
#include "setup/ljexlib/vg_defaults.h"
#include "setup/ljexlib/vg_globals.h"

namespace {

// Pointer-table slots of the elements.
constexpr int SLOT_GFB0 = 0, SLOT_VFB1 = 1, SLOT_VFB10 = 2, SLOT_VFB11 = 3, SLOT_RGB2 = 4,
              SLOT_VOUT3 = 5, SLOT_DVB4 = 6, SLOT_GFB5 = 7, SLOT_VIN6 = 8, SLOT_GFB7 = 9,
              SLOT_GEN8 = 10, SLOT_GFB9 = 11;

// Bytes of element 5's register window that configure the graphics frame buffer.
constexpr std::uint16_t GFB_CFG_ACSBUF = 12;
// Bits 2..0 select the memory dimensions in map_gfb, bits 4..3 the pixel size.
constexpr std::uint16_t GFB_CFG_FORMAT = 14;

// The driver returns a linear address split over two registers: CX = 0x000C and DX = 0x8000 give
// 0xC8000.
std::uint32_t register_linear(std::uint8_t element) {
    const pc::REGS r = vg_call(VG_FN_ELEMENT_REG, element);
    return std::uint32_t{r.x.cx} << 16 | r.x.dx;
}

// Unlike the register address, this one comes as segment and offset: BX = 0xD000 and SI = 0x10
// give 0xD0010.
std::uint32_t memory_linear(std::uint8_t element) {
    const pc::REGS r = vg_call(VG_FN_ELEMENT_MEM, element);
    return std::uint32_t{r.x.bx} * 16 + r.x.si;
}

// Returns its argument so that a caller can clean up and leave in one statement. The driver handle
// is not closed here; GEN_LibQuit does that later.
std::int16_t fail(std::int16_t code) {
    vg_clear_attach();
    _GEN_FreePointers();
    return code;
}

// Both windows of an element into one slot of the two tables.
std::int16_t map_element(std::uint8_t element, std::uint32_t reg_size, std::uint32_t mem_size,
                         int slot, std::int16_t reg_error, std::int16_t mem_error) {
    // An address of 0 gives a null pointer and so counts as an error here; elements that may be
    // absent go through map_optional_vfb instead. A register pointer already stored is dropped by
    // fail if the memory window cannot be reached.
    const pc::FarPtr reg = _GEN_MakeFarPtr(register_linear(element), reg_size);
    if (reg.is_null()) return fail(reg_error);
    _VG_Reg[slot] = reg;
    const pc::FarPtr mem = _GEN_MakeFarPtr(memory_linear(element), mem_size);
    if (mem.is_null()) return fail(mem_error);
    _VG_Mem[slot] = mem;
    return 0;
}

// GEN_LibInit sets the initialised flag after the last module init, so during a first start-up
// this holds for each module in turn.
bool defaults_due() {
    return !_VG_DrvVar.is_null() && !vg_drvvar_initialised();
}

// The movie variant without a DPMI host leaves the video modules without windows.
bool movie_without_dpmi() {
    return (_VG_BoardType & VG_BT_MOVIE) != 0 && _VG_MovieAndDPMI == 0;
}

void read_segments() {
    pc::SREGS segs{};
    _GEN_SegRead(&segs);
}

// Has to come before the other modules: the board type decides which of them run, and the DPMI
// findings steer the access buffer and the movie variant.
std::int16_t map_gen() {
    read_segments();
    const pc::REGS board = vg_call(VG_FN_BOARD);
    _VG_BoardType = board.x.ax;
    _VG_BoardVersion = board.h.bl;
    _GEN_DetermineDPMISupport();
    return map_element(8, 128, 128, SLOT_GEN8, GEN_ERR_REG, GEN_ERR_MEM);
}

// The access buffer from configuration byte c: in the first megabyte when bit 7 is clear,
// else above it, which only a DPMI host can reach.
std::int16_t map_access_buffer(std::uint8_t c) {
    std::uint32_t start = 0;
    const unsigned size_code = c & 3;
    if ((c & 0x80) == 0) {
        // The start is a paragraph number, in steps of 0x400 from 0x8000. The mask aligns it to
        // the length of both halves together. For c = 0x57 the size code is 3 and the base 0xD400,
        // which the mask 0xF000 turns into 0xD000: the halves lie at 0xD0000 and 0xD8000, 0x8000
        // bytes each.
        const auto base = static_cast<std::uint16_t>((((c >> 2) & 0x1F) << 10) | 0x8000);
        const auto mask = static_cast<std::uint16_t>(0xFE00 << size_code);
        start = std::uint32_t{static_cast<std::uint16_t>(base & mask)} * 16;
        _VG_AcsBufSize = std::uint32_t{0x1000} << size_code;
    } else {
        if (_VG_DPMIHost == 0) return fail(GFB_ERR_ACSBUF_HIGH);
        _VG_ElementMapping[VG_ACSBUF_MAPPING] = 1;
        std::uint32_t megabyte = (c >> 2) & 0x0F;
        // Two halves of 1 MB need an even megabyte, two of 2 MB a multiple of four. For c = 0x9E
        // the size code is 2 and megabyte 7 becomes 6, so the halves start at 0x600000 and
        // 0x700000.
        if (size_code == 2) megabyte &= ~1u;
        if (size_code == 3) megabyte &= ~3u;
        start = megabyte << 20;
        _VG_AcsBufSize = std::uint32_t{0x40000} << size_code;
    }
    _VG_BufCopyVector = _VG_BufCopy286;
    _GFB_PixelSize =
        static_cast<std::uint8_t>(((pc::load8(_VG_Mem[SLOT_GFB5] + GFB_CFG_FORMAT) >> 3) & 3) + 1);
    _VG_AcsBufAdd[0] = _GEN_MakeFarPtr(start, _VG_AcsBufSize);
    // The second half follows the first directly; both must be reachable.
    _VG_AcsBufAdd[1] = _GEN_MakeFarPtr(start + _VG_AcsBufSize, _VG_AcsBufSize);
    if (_VG_AcsBufAdd[0].is_null() || _VG_AcsBufAdd[1].is_null()) return fail(GFB_ERR_ACSBUF);
    return 0;
}

std::int16_t map_gfb() {
    read_segments();
    const std::uint32_t reg0 = register_linear(0);
    const pc::FarPtr reg = _GEN_MakeFarPtr(reg0, 56);
    if (reg.is_null()) return fail(GFB_ERR_REG);
    _VG_Reg[SLOT_GFB0] = reg;
    // A second pointer to the same registers, asked for with a longer size: 111 bytes instead of
    // 56.
    _RGB_Vsdp = _GEN_MakeFarPtr(reg0, 111);
    if (_RGB_Vsdp.is_null()) return fail(GFB_ERR_REG);
    const pc::FarPtr mem = _GEN_MakeFarPtr(memory_linear(0), 56);
    if (mem.is_null()) return fail(GFB_ERR_MEM);
    _VG_Mem[SLOT_GFB0] = mem;
    if (const auto e = map_element(5, 24, 24, SLOT_GFB5, GFB_ERR_REG, GFB_ERR_MEM)) return e;
    if (const auto e = map_element(7, 4, 4, SLOT_GFB7, GFB_ERR_REG, GFB_ERR_MEM)) return e;
    if (const auto e = map_element(9, 256, 256, SLOT_GFB9, GFB_ERR_REG, GFB_ERR_MEM)) return e;

    const pc::FarPtr cfg_reg = _VG_Reg[SLOT_GFB5];
    const pc::FarPtr cfg_mem = _VG_Mem[SLOT_GFB5];
    // The registers are copied into the memory window first, because the code below and
    // map_access_buffer read both settings from there.
    pc::store8(cfg_mem + GFB_CFG_FORMAT, pc::load8(cfg_reg + GFB_CFG_FORMAT));
    pc::store8(cfg_mem + GFB_CFG_ACSBUF, pc::load8(cfg_reg + GFB_CFG_ACSBUF));
    // A format byte of 0x0B selects case 3, 0x400 by 0x400.
    switch (pc::load8(cfg_mem + GFB_CFG_FORMAT) & 7) {
    case 1:
    case 2:
        _VG_MemSizeX = 0x400;
        _VG_MemSizeY = 0x200;
        break;
    case 3:
    case 4: _VG_MemSizeX = _VG_MemSizeY = 0x400; break;
    default: _VG_MemSizeX = _VG_MemSizeY = 0x200; break;
    }
    return map_access_buffer(pc::load8(cfg_mem + GFB_CFG_ACSBUF));
}

std::int16_t map_vin() {
    read_segments();
    const std::uint8_t rate = _VG_DrvVar.is_null() ? 0 : dv8(0x37);
    // Set before the movie check, so the rate is known even when the module gets no windows.
    _VIN_field_rate = (rate == 2 || rate == 8 || rate == 10) ? 1 : 0;
    if (movie_without_dpmi()) return 0;
    return map_element(6, 12, 37, SLOT_VIN6, VIN_ERR_REG, VIN_ERR_MEM);
}

// One optional video frame buffer and its slow region; absent when its register address is 0.
std::int16_t map_optional_vfb(std::uint8_t element, int slot, std::uint8_t slow_element,
                              int slow_index) {
    const std::uint32_t linear = register_linear(element);
    // Absence is a success: the slots stay null and the count is unchanged.
    if (linear == 0) return 0;
    const pc::FarPtr reg = _GEN_MakeFarPtr(linear, 8);
    if (reg.is_null()) return fail(VFB_ERR_REG);
    _VG_Reg[slot] = reg;
    const pc::FarPtr mem = _GEN_MakeFarPtr(memory_linear(element), 118);
    if (mem.is_null()) return fail(VFB_ERR_MEM);
    _VG_Mem[slot] = mem;
    const pc::FarPtr slow = _GEN_MakeFarPtr(register_linear(slow_element), 4);
    if (slow.is_null()) return fail(VFB_ERR_MEM);
    _VFB_TangoSlowRegion[slow_index] = slow;
    // Counted last, once the register, memory and slow windows are all in place.
    ++_VG_MaximumVFB;
    return 0;
}

std::int16_t map_vfb() {
    read_segments();
    _YUV_PixelSize = 2;
    // Done at each start-up, not just the first. It also makes _VFB_DrvVarReset work on slot 1.
    if (!_VG_DrvVar.is_null()) set_dv8(0x13E, 0);
    _VG_MaximumVFB = 0;
    if (movie_without_dpmi()) return 0;
    if (const auto e = map_element(1, 8, 118, SLOT_VFB1, VFB_ERR_REG, VFB_ERR_MEM)) return e;
    const pc::FarPtr slow = _GEN_MakeFarPtr(register_linear(16), 4);
    if (slow.is_null()) return fail(VFB_ERR_MEM);
    _VFB_TangoSlowRegion[0] = slow;
    if (_VG_MovieAndDPMI == 1) {
        // Here the slow region lies inside element 1's own register window, and the optional
        // buffers are not looked for.
        _VFB_TangoSlowRegion[0] = _VG_Reg[SLOT_VFB1] + 2;
        return 0;
    }
    // Element 11 is tried even when element 10 is absent, so slot 3 can be filled while slot 2 is
    // null.
    if (const auto e = map_optional_vfb(10, SLOT_VFB10, 17, 1)) return e;
    return map_optional_vfb(11, SLOT_VFB11, 18, 2);
}

} // namespace

// As in the other inits, a nonzero flag skips the mapping and relies on the pointers of an earlier
// call. Just the defaults are then written, if they are still due.
std::int16_t _GEN_Init(std::uint8_t flag) {
    if (flag == 0)
        if (const auto e = map_gen()) return e;
    if (defaults_due()) _GEN_DrvVarDefaults();
    return 0;
}

std::int16_t _GFB_Init(std::uint8_t flag) {
    if (flag == 0)
        if (const auto e = map_gfb()) return e;
    if (defaults_due()) _GFB_DrvVarDefaults();
    return 0;
}

std::int16_t _VIN_Init(std::uint8_t flag) {
    if (flag == 0) return map_vin();
    return 0;
}

std::int16_t _VOUT_Init(std::uint8_t flag) {
    if (flag == 0) {
        read_segments();
        if (movie_without_dpmi()) return 0;
        return map_element(3, 8, 20, SLOT_VOUT3, VOUT_ERR_REG, VOUT_ERR_MEM);
    }
    return 0;
}

std::int16_t _VFB_Init(std::uint8_t flag) {
    if (flag == 0)
        if (const auto e = map_vfb()) return e;
    // Without windows, as in the movie variant, the slot is null and the reset writes nothing.
    if (defaults_due()) _VFB_DrvVarReset();
    return 0;
}

std::int16_t _RGB_Init(std::uint8_t flag) {
    if (flag == 0) {
        read_segments();
        if (const auto e = map_element(2, 8, 20, SLOT_RGB2, RGB_ERR_REG, RGB_ERR_MEM)) return e;
    }
    // Takes its value from element 9, so _GFB_Init has to run first.
    if (defaults_due()) _RGB_DrvVarDefaults();
    return 0;
}

std::int16_t _DVB_Init(std::uint8_t flag) {
    if (flag == 0) {
        read_segments();
        if (const auto e = map_element(4, 8, 9, SLOT_DVB4, DVB_ERR_REG, DVB_ERR_MEM)) return e;
    }
    if (defaults_due()) _DVB_DrvVarDefaults();
    return 0;
}
