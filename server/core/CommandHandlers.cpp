#include "server/core/CommandHandlers.h"

#include "server/core/CommandTable.h"

namespace tavo {

void InstallServerCommands(CommandTable& table)
{
    table.setHandler(0, proc_cmd0);
    table.setHandler(1, proc_cmd1);
    table.setHandler(3, proc_cmd3);
    table.setHandler(9, proc_cmd9);
    table.setHandler(10, proc_cmd10);
    table.setHandler(11, proc_cmd11);
    table.setHandler(12, proc_cmd12);
    table.setHandler(13, proc_cmd13);
    table.setHandler(17, proc_cmd17);
    table.setHandler(19, proc_cmd19);
    table.setHandler(20, proc_cmd20);
    table.setHandler(23, proc_cmd23);
    table.setHandler(24, proc_cmd24);
    table.setHandler(25, proc_cmd25);
    table.setHandler(27, proc_cmd27);
}

}  // namespace tavo
