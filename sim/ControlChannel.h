#pragma once

// The line-oriented control channel of calyx-sim (one command per line):
//
//   plug N                      plug module N in (again)
//   unplug N                    pull module N out
//   reboot N                    module N leaves as after a reboot request and comes back after its
//                               reboot delay (on its reappearance port)
//   erase N                     erase the application of module N: from its next power-up (plug,
//                               reboot) it runs its safe-boot firmware
//   reg N ADDR VALUE            set status register ADDR (hex, 0..3f) to VALUE (hex)
//   input N KEY=VALUE ...       set the simulated input signal of module N; keys by model:
//       kite3g: video=on|off format=NAME (1080i59.94, 720p50, 2K1080psf23.98, ...)
//               line=0..7 scan=p|i|psf rate=0..15 color=ycbcr|rgb|xyz depth=10|12
//               level=a|b linkb=none|same|other audio=2|8
//       moth2:  video=on|off format=NAME (1080i59.94, 1080psf23.98, 2K1080psf24, ...)
//               line=0..7 rate=0..15 2k=on|off audio=2|8
//   fault N NAME [ARGS]         add a fault switch, NAME one of
//       busy COUNT [CODE [K]]       COUNT busy replies before every reply (to CODE; only its K-th request)
//       status S CODE [K]           status S instead of the reply to CODE (every one, or the K-th)
//       reject CODE [K]             reply code 0xFF to CODE
//       badlength CODE [K [DELTA]]  reply length field off by DELTA (default 1)
//       silence [CODE [K]]          no reply (to anything, or to CODE)
//       unplug CHUNK [REPLUG_MS]    vanish when chunk CHUNK of a transfer arrives; come back after REPLUG_MS
//       shortread [MAX]             chunk read replies carry at most MAX bytes (default: half of what was asked)
//       fpgachunk CHUNK [S [K]]     answer chunk CHUNK of an FPGA image with status S (default fa) and drop
//                                   the transfer (every FPGA image, or only the K-th to reach that chunk)
//       trickle DIV [CODE [K]]      replies (to CODE) leave at 1/DIV of the 38400 baud line rate
//   clear N                     remove every fault switch of module N (lifts a silence)
//   protocol N V                answer protocol version V
//   reappear N PORT             from now on come back from a reboot on PORT (once no other module holds it)
//   counts N                    print the request counters of module N (per command code), the
//                               bytes received and sent and the busy replies sent
//   input N KEY=VALUE ...       set the simulated input signal of module N (keys of its model,
//                               see sim/Kite3dStatusRegs.h)
//   dipswitch N on|off          set the control switch of module N (input N switch=on|off)
//   quit                        end the program
//
// Command codes, status bytes, register addresses and values are hexadecimal
// (with or without 0x); counts, K, DELTA and milliseconds are decimal; N is the
// port number.

#include <QString>

namespace calyxsim
{

class Simulator;

struct ControlResult
{
    bool quit = false;
    bool ok = true;
    QString message; // "ok ..." or "error: ..."; empty for blank lines and comments
};

ControlResult ExecuteControl(Simulator& sim, const QString& line);

}
