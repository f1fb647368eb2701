// The deck-control serial port search. For each candidate address that looks like a 16550,
// the UART is made to request its transmitter-empty interrupt while one line at a time
// (3, 4, 5, 7) is hooked and unmasked; a port counts when the same single line answers in
// both rounds.
#include "setup/hardware/serial.h"

#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "setup/control/load.h"
#include "setup/control/state.h"
#include "setup/screen/screen.h"

#include <cstring>

SETUP_DATA LINE_CONTROL line_control[4];
SETUP_DATA MODEM_CONTROL modem_control[4];
SETUP_DATA INTERRUPT_ENABLE interrupt_enable[4];
SETUP_DATA FIFO_CONTROL fifo_control[4];
SETUP_DATA INTERRUPT_IDENTIFICATION interrupt_identification[4];
SETUP_DATA LINE_STATUS line_status[4];
SETUP_DATA MODEM_STATUS modem_status[4];
SETUP_DATA std::uint8_t divisor_latch_lsb[4];
SETUP_DATA std::uint8_t divisor_latch_msb[4];
SETUP_DATA std::uint8_t scratch[4];
SETUP_DATA std::uint8_t receive_buffer[4];
SETUP_DATA std::uint8_t transmit_buffer[4];

SETUP_DATA std::uint16_t base_adr[4];
SETUP_DATA std::uint16_t TableAdd[20];
SETUP_DATA std::uint8_t int_mask;
SETUP_DATA std::uint16_t int_number;
SETUP_DATA pc::Vector interrupt_save;
SETUP_DATA volatile std::uint16_t status_interrupt;

namespace {

constexpr std::uint16_t PIC_COMMAND = 0x20;
constexpr std::uint16_t PIC_MASK = 0x21;
constexpr std::uint8_t SPECIFIC_EOI = 0x60;
constexpr int COM_LAST = 13; // ComList holds COM0 to COM13
constexpr long ATTENTE_MS = 100;
constexpr long JOUR_MS = 24L * 60 * 60 * 1000;

// UART registers, from the port's base.
constexpr std::uint16_t RBR = 0, DLL = 0, IER = 1, DLM = 1, IIR = 2, FCR = 2, LCR = 3, MCR = 4,
                        LSR = 5, MSR = 6, SCR = 7;

// The millisecond clock: time of day from DOS, counted from its first reading in this run.
SETUP_DATA long horloge_depart;
SETUP_DATA int horloge_lue;

// DOS gives hundredths of a second, so the result moves in steps of 10 ms at best. Counting from
// the first reading keeps the values small.
long horloge() {
    struct dos::time maintenant;
    dos::gettime(&maintenant);
    const long ms =
        ((maintenant.ti_hour * 60L + maintenant.ti_min) * 60L + maintenant.ti_sec) * 1000L +
        maintenant.ti_hund * 10L;
    if (!horloge_lue) {
        horloge_depart = ms;
        horloge_lue = 1;
    }
    long ecoule = ms - horloge_depart;
    // A first reading at 23:59:59.95 is 86399950; 20 ms after midnight the difference is
    // -86399930, and adding a day gives 70.
    if (ecoule < 0) ecoule += JOUR_MS; // past midnight
    return ecoule;
}

// The image entry of a port base: the first base_adr entry that holds it.
int image_de(std::uint16_t io_base) {
    for (int i = 0; i < 4; ++i)
        if (base_adr[i] == io_base) return i;
    // Only the choice of image depends on this fallback; initspor addresses the ports by the base
    // itself.
    return 0;
}

} // namespace

// Fills the table from five groups of four ports, eight addresses apart: g = 1, k = 2 puts 0x1B0
// in TableAdd[6]. Excluded and failed addresses use up no COM number.
void DetectKNRS() {
    static const std::uint16_t groupes[5] = {0x2A0, 0x1A0, 0x280, 0x2C0, 0x340};
    for (int g = 0; g < 5; ++g)
        for (int k = 0; k < 4; ++k)
            TableAdd[g * 4 + k] = static_cast<std::uint16_t>(groupes[g] + 8 * k);

    int Comm = 3;
    for (int i = 0; i < 20; ++i) {
        if (Comm > COM_LAST) break;
        const std::uint16_t adresse = TableAdd[i];
        if (SerialExclude[adresse] != 0) continue;
        const std::int16_t irq = knrstest(adresse);
        if (irq != 0) {
            ComList[Comm] = adresse | static_cast<std::uint32_t>(irq) << 16;
            ++Comm;
            UpdateEcran();
        }
    }
}

// Starts at -3 and gains one for each register whose reserved bits read 0. An empty address
// reading 0xFF fails all three tests. Nothing is written, so an address can be probed before it is
// known what sits there.
std::int16_t valideport(std::uint16_t adresse) {
    std::int16_t ret = -3;
    if ((pc::inportb(adresse + IER) & 0xF0) == 0) ret += 1;
    if ((pc::inportb(adresse + IIR) & 0x30) == 0) ret += 1;
    if ((pc::inportb(adresse + MCR) & 0xE0) == 0) ret += 1;
    return ret;
}

// Tries four lines in two rounds, eight calls of gen_int in all. The mask is saved first because
// each try restores it, and an address that fails valideport returns before anything is written to
// it.
std::int16_t knrstest(std::uint16_t io_base) {
    static const std::uint8_t lignes[4] = {3, 4, 5, 7};
    std::int16_t irq_received[2];
    int quantite;

    int_mask = pc::inportb(PIC_MASK);
    if (valideport(io_base) != 0) return 0;

    quantite = 0;
    irq_received[0] = irq_received[1] = 0;
    base_adr[0] = base_adr[1] = base_adr[2] = io_base;
    // The first three ports of these two groups share the fourth as control port; any other
    // address, 0x1B8 and 0x2B8 included, is its own.
    if (io_base == 0x1A0 || io_base == 0x1A8 || io_base == 0x1B0)
        base_adr[3] = 0x1B8;
    else if (io_base == 0x2A0 || io_base == 0x2A8 || io_base == 0x2B0)
        base_adr[3] = 0x2B8;
    else
        base_adr[3] = io_base;

    for (int x = 0; x < 2; ++x)
        for (const std::uint8_t ligne : lignes)
            if (gen_int(0, ligne) == 1) {
                irq_received[x] = ligne;
                quantite += 1;
            }

    if (quantite == 2 && irq_received[0] == irq_received[1]) return irq_received[0];
    return 0;
}

// One try. The handler is hooked before the UART is armed, because the interrupt may come as soon
// as it is enabled. An answer counts only if the handler ran and the UART itself shows the
// request.
std::int16_t gen_int(std::uint8_t port, std::uint8_t int_vector) {
    int flag = 0;
    int_number = int_vector;
    status_interrupt = 0;

    start_int();
    init_uart_avant();

    const long debut = horloge();
    while (horloge() - debut <= ATTENTE_MS && status_interrupt == 0) {
    }

    // 0x02 is the transmitter-empty request, and reading it clears it, so the second read must
    // give 0x01, nothing pending. An interrupt from some other device on the line does not by
    // itself satisfy this.
    if (pc::inportb(base_adr[port] + IIR) != 0x02) flag |= 2;
    if (pc::inportb(base_adr[port] + IIR) != 0x01) flag |= 4;

    return_int();
    if (status_interrupt >= 1 && flag == 0) return 1;
    return 0;
}

void start_int() {
    interrupt_save = pc::getvect(8 + int_number);
    pc::disable();
    pc::setvect(8 + int_number, recv_int);
    pc::outportb(PIC_MASK, static_cast<std::uint8_t>(int_mask & ~(1u << int_number)));
    pc::enable();
}

// Closes the line through the saved mask before the old vector returns, all with interrupts off.
void return_int() {
    pc::disable();
    pc::outportb(PIC_COMMAND, static_cast<std::uint8_t>(SPECIFIC_EOI + int_number));
    pc::outportb(PIC_MASK, int_mask);
    pc::setvect(8 + int_number, interrupt_save);
    pc::enable();
}

// Does not touch the UART: reading IIR here would clear the request that gen_int checks
// afterwards. Restoring the mask closes a line that was closed before, so it answers once per try.
void recv_int() {
    status_interrupt = 1;
    pc::outportb(PIC_COMMAND, static_cast<std::uint8_t>(SPECIFIC_EOI + int_number));
    pc::outportb(PIC_MASK, int_mask);
}

void initspor(std::int16_t io_base) {
    const auto base = static_cast<std::uint16_t>(io_base);
    const int p = image_de(base);

    interrupt_enable[p].var = 0x00;
    pc::outportb(base + IER, interrupt_enable[p].var);
    fifo_control[p].var = 0xC7;
    pc::outportb(base + FCR, fifo_control[p].var);
    modem_control[p].var = 0x08;
    pc::outportb(base + MCR, modem_control[p].var);
    // Bit 7 opens the divisor latch: the next two writes, at offsets 0 and 1, set the speed
    // instead of reaching the transmitter and IER. Divisor 3 is 115200 / 3 = 38400 baud; 0x0F then
    // closes the latch.
    line_control[p].var = 0x8F;
    pc::outportb(base + LCR, line_control[p].var);
    divisor_latch_lsb[p] = 0x03;
    pc::outportb(base + DLL, divisor_latch_lsb[p]);
    divisor_latch_msb[p] = 0x00;
    pc::outportb(base + DLM, divisor_latch_msb[p]);
    line_control[p].var = 0x0F;
    pc::outportb(base + LCR, line_control[p].var);

    // These reads discard old data, line errors, modem changes and a pending request, so none of
    // them remains to be reported.
    pc::inportb(base + RBR);
    pc::inportb(base + LSR);
    pc::inportb(base + MSR);
    pc::inportb(base + IIR);
}

// Leaves the port at base_adr[0] armed. The control port's scratch register is written before and
// after the loop-back step, and only if valideport accepts that address; it may be the tested port
// itself, as at 0x2C0.
void init_uart_avant() {
    const std::uint16_t P = base_adr[0];
    const std::uint16_t C = base_adr[3];

    initspor(static_cast<std::int16_t>(P));

    if (valideport(C) == 0) {
        scratch[3] = 0x00;
        pc::outportb(C + SCR, scratch[3]);
    }

    // Loop-back set-up of the port under test.
    line_control[0].var = 0x8F;
    pc::outportb(P + LCR, line_control[0].var);
    divisor_latch_lsb[0] = 0x0C;
    pc::outportb(P + DLL, divisor_latch_lsb[0]);
    divisor_latch_msb[0] = 0x00;
    pc::outportb(P + DLM, divisor_latch_msb[0]);
    line_control[0].var = 0x0F;
    pc::outportb(P + LCR, line_control[0].var);
    modem_control[0].var = 0x10;
    pc::outportb(P + MCR, modem_control[0].var);
    interrupt_enable[0].var = 0x00;
    pc::outportb(P + IER, interrupt_enable[0].var);
    fifo_control[0].var = 0x07;
    pc::outportb(P + FCR, fifo_control[0].var);
    // With the FIFOs off the top bits of IIR read 0, which the exact comparisons with 0x02 and
    // 0x01 in gen_int need.
    fifo_control[0].var = 0x00;
    pc::outportb(P + FCR, fifo_control[0].var);
    pc::inportb(P + RBR);

    if (valideport(C) == 0) {
        scratch[3] = 0x80;
        pc::outportb(C + SCR, scratch[3]);
    }

    // Arming: the empty transmitter requests its interrupt as soon as it is enabled.
    fifo_control[0].var = 0x00;
    pc::outportb(P + FCR, fifo_control[0].var);
    pc::inportb(P + RBR);
    // Leaves loop-back and raises OUT2, which on PC serial ports lets the UART's interrupt through
    // to the bus.
    modem_control[0].var = 0x08;
    pc::outportb(P + MCR, modem_control[0].var);
    line_control[0].var = 0x8F;
    pc::outportb(P + LCR, line_control[0].var);
    divisor_latch_lsb[0] = 0x03;
    pc::outportb(P + DLL, divisor_latch_lsb[0]);
    divisor_latch_msb[0] = 0x00;
    pc::outportb(P + DLM, divisor_latch_msb[0]);
    line_control[0].var = 0x0F;
    pc::outportb(P + LCR, line_control[0].var);
    pc::inportb(P + LSR);
    pc::inportb(P + MSR);
    pc::inportb(P + IIR);
    // Must come last: the transmitter is already empty, so this write raises the request at once.
    interrupt_enable[0].var = 0x02;
    pc::outportb(P + IER, interrupt_enable[0].var);
}
