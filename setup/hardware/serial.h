// The search for the serial ports of the KN-RS-422/232 deck-control cards: twenty candidate
// addresses outside COM1-COM4, each tested for a 16550 and for the interrupt line its
// transmitter-empty interrupt arrives on. Ports found go into ComList from COM3 on.
#pragma once
#include "platform/bus/pc.h"

#include <cstdint>

// Register images: one byte per UART register for each of the four base_adr entries, read
// whole (var, byte) or by its bits (bit), in the 16550's layout. Every value the test writes
// goes into its image first and then to the port.
union LINE_CONTROL {
    std::uint8_t var;
    std::uint8_t byte;
    struct {
        std::uint8_t wls : 2;
        std::uint8_t stb : 1;
        std::uint8_t pen : 1;
        std::uint8_t eps : 1;
        std::uint8_t stick_parity : 1;
        std::uint8_t set_break : 1;
        std::uint8_t dlab : 1;
    } bit;
};
union MODEM_CONTROL {
    std::uint8_t var;
    std::uint8_t byte;
    struct {
        std::uint8_t dtr : 1;
        std::uint8_t rts : 1;
        std::uint8_t out_1 : 1;
        std::uint8_t out_2 : 1;
        std::uint8_t loop : 1;
        std::uint8_t unused : 3;
    } bit;
};
union INTERRUPT_ENABLE {
    std::uint8_t var;
    std::uint8_t byte;
    struct {
        std::uint8_t erbfi : 1;
        std::uint8_t erbei : 1;
        std::uint8_t elsi : 1;
        std::uint8_t edssi : 1;
        std::uint8_t unused : 4;
    } bit;
};
union FIFO_CONTROL {
    std::uint8_t var;
    std::uint8_t byte;
    struct {
        std::uint8_t fifo_en : 1;
        std::uint8_t rcvr_fifo_reset : 1;
        std::uint8_t xmit_fifo_reset : 1;
        std::uint8_t dma_mode : 1;
        std::uint8_t unused : 2;
        std::uint8_t rcvr_trig_lsb : 1;
        std::uint8_t rcvr_trig_msb : 1;
    } bit;
};
union INTERRUPT_IDENTIFICATION {
    std::uint8_t var;
    std::uint8_t byte;
    struct {
        std::uint8_t ip : 1;
        std::uint8_t id0 : 1;
        std::uint8_t id1 : 1;
        std::uint8_t id2 : 1;
        std::uint8_t unused : 2;
        std::uint8_t fifo_r : 1;
        std::uint8_t fifo_t : 1;
    } bit;
};
union LINE_STATUS {
    std::uint8_t var;
    std::uint8_t byte;
    struct {
        std::uint8_t dr : 1;
        std::uint8_t oe : 1;
        std::uint8_t pe : 1;
        std::uint8_t fe : 1;
        std::uint8_t bi : 1;
        std::uint8_t thre : 1;
        std::uint8_t temt : 1;
        std::uint8_t error : 1;
    } bit;
};
union MODEM_STATUS {
    std::uint8_t var;
    std::uint8_t byte;
    struct {
        std::uint8_t dcts : 1;
        std::uint8_t ddsr : 1;
        std::uint8_t teri : 1;
        std::uint8_t ddcd : 1;
        std::uint8_t cts : 1;
        std::uint8_t dsr : 1;
        std::uint8_t ri : 1;
        std::uint8_t dcd : 1;
    } bit;
};

extern LINE_CONTROL line_control[4];
extern MODEM_CONTROL modem_control[4];
extern INTERRUPT_ENABLE interrupt_enable[4];
extern FIFO_CONTROL fifo_control[4];
extern INTERRUPT_IDENTIFICATION interrupt_identification[4];
extern LINE_STATUS line_status[4];
extern MODEM_STATUS modem_status[4];
extern std::uint8_t divisor_latch_lsb[4];
extern std::uint8_t divisor_latch_msb[4];
extern std::uint8_t scratch[4];
extern std::uint8_t receive_buffer[4];
extern std::uint8_t transmit_buffer[4];

// The test in progress: entry 0 the port under test, entry 3 its card's control port.
extern std::uint16_t base_adr[4];
extern std::uint16_t TableAdd[20];
extern std::uint8_t int_mask;
extern std::uint16_t int_number;
extern pc::Vector interrupt_save;
extern volatile std::uint16_t status_interrupt;

// Fills ComList from entry 3 on with the ports found, in TableAdd's order, skipping the
// addresses SerialExclude marks. When COM13 is taken the search ends: ComList has no room for
// more, and the remaining addresses are left untouched.
void DetectKNRS();
// The interrupt line (3, 4, 5 or 7) of the port at io_base, or 0 when there is no usable port.
std::int16_t knrstest(std::uint16_t io_base);
// 0 when the reserved bits of IER, IIR and MCR read 0 (a 16550 may be there), else -1 to -3.
std::int16_t valideport(std::uint16_t adresse);
// 1 when line int_vector delivered the interrupt of the port base_adr[port], else 0.
std::int16_t gen_int(std::uint8_t port, std::uint8_t int_vector);
void start_int();
void return_int();
void init_uart_avant();
void initspor(std::int16_t io_base);
// The interrupt handler of the line being tried.
void recv_int();
