/*
 * Fills a command table handed in by the caller, pairing the numbers 0 to 28 with the proc_cmd
 * functions of the same number.
 */
#include "server/core/CommandHandlers.h"

#include "server/core/CommandTable.h"
#include "server/core/DatabaseCommands.h"
#include "server/core/FileCommands.h"

namespace tavo {

// The table is changed in place through the reference, so it has to be constructed before this
// call.
void InstallServerCommands(CommandTable& table)
{
    // Keep the number in each call equal to the one in the function's name. setHandler returns
    // nothing, so a slip here gives no sign at this point.
    table.setHandler(0, proc_cmd0);
    table.setHandler(1, proc_cmd1);
    table.setHandler(2, proc_cmd2);
    table.setHandler(3, proc_cmd3);
    table.setHandler(4, proc_cmd4);
    table.setHandler(5, proc_cmd5);
    table.setHandler(6, proc_cmd6);
    table.setHandler(7, proc_cmd7);
    table.setHandler(8, proc_cmd8);
    table.setHandler(9, proc_cmd9);
    table.setHandler(10, proc_cmd10);
    table.setHandler(11, proc_cmd11);
    table.setHandler(12, proc_cmd12);
    table.setHandler(13, proc_cmd13);
    table.setHandler(14, proc_cmd14);
    table.setHandler(15, proc_cmd15);
    table.setHandler(16, proc_cmd16);
    table.setHandler(17, proc_cmd17);
    table.setHandler(18, proc_cmd18);
    table.setHandler(19, proc_cmd19);
    table.setHandler(20, proc_cmd20);
    table.setHandler(21, proc_cmd21);
    table.setHandler(22, proc_cmd22);
    table.setHandler(23, proc_cmd23);
    table.setHandler(24, proc_cmd24);
    table.setHandler(25, proc_cmd25);
    table.setHandler(26, proc_cmd26);
    table.setHandler(27, proc_cmd27);
    table.setHandler(28, proc_cmd28);
}

}  // namespace tavo
