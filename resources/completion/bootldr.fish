# fish completion for bootldr: commands, options, their values (memory types, clock sources,
# rates, languages) and the ports from "bootldr ports", by path and by what they are (all-usb,
# usb-serial:SERIAL, usb-path:LOCATION).

set -l commands ports ping detect reg-read reg-write read write verify erase boot otp-test uart run report help
set -l rates 1200 4800 9600 19200 56000 115200 128000 230400 256000 512000 1000000 1500000

function __bootldr_ports
    echo all-usb
    for line in (bootldr --lang en ports 2>/dev/null)
        string replace -r ' .*' '' -- $line
        # An adapter's identities: "..., usb-serial:0001, usb-path:1-1.2:1.0".
        string match -r -a -- 'usb-(?:serial|path):[^ ,]+' $line
    end
end

complete -c bootldr -f
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a ports -d 'List the serial ports'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a ping -d 'Connect with the handshake alone'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a detect -d 'Find the rate the target answers at'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a reg-read -d 'Read a 32-bit register'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a reg-write -d 'Write a 32-bit register'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a read -d 'Read memory'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a write -d 'Download image files'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Compare the target with image files'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a erase -d 'Erase Flash blocks'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a boot -d 'Start the program at an address'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a otp-test -d 'Test OTP memory'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a uart -d 'Switch the target UART'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a run -d 'Run a job file'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a report -d 'Show the records of a report'
complete -c bootldr -n "not __fish_seen_subcommand_from $commands" -a help -d 'Show the help of a command'
complete -c bootldr -n '__fish_seen_subcommand_from help' -a "$commands[1..-2]"

complete -c bootldr -s p -l port -x -a '(__bootldr_ports)' -d 'Serial port of the target: a path, all-usb, usb-serial:SERIAL, usb-path:LOCATION, rfc2217://HOST:PORT or tcp://HOST:PORT'
complete -c bootldr -s b -l baud -x -a "auto $rates" -d 'Rate the target uses now'
complete -c bootldr -l before -x -a 'none rts-reset-dtr-boot dtr-reset-rts-boot dtr-reset rts-reset' -d 'Modem lines before connecting'
complete -c bootldr -l after -x -a 'none rts-reset-dtr-boot dtr-reset-rts-boot dtr-reset rts-reset' -d 'Modem lines after the command'
complete -c bootldr -l lang -x -a 'en zh' -d 'Language of the output'
complete -c bootldr -l trace -d 'Write every frame to stderr'
complete -c bootldr -l json -d 'One JSON object per line and event'
complete -c bootldr -s q -l quiet -d 'Errors only'
complete -c bootldr -l retries -x -a '0 1 2 3 4 5 6 7 8 9 10' -d 'Times a frame goes again after a lost answer'
complete -c bootldr -s h -l help -d 'Show the help'
complete -c bootldr -l version -d 'Show the version'

complete -c bootldr -n '__fish_seen_subcommand_from reg-read reg-write' -l msb -x -d 'Highest bit of the field'
complete -c bootldr -n '__fish_seen_subcommand_from reg-read reg-write' -l lsb -x -d 'Lowest bit of the field'
complete -c bootldr -n '__fish_seen_subcommand_from read' -s o -l output -r -F -d 'Write the bytes to FILE'
complete -c bootldr -n '__fish_seen_subcommand_from write verify' -F
complete -c bootldr -n '__fish_seen_subcommand_from write verify' -l type -x -a 'ram flash otp' -d 'Memory type of raw files'
complete -c bootldr -n '__fish_seen_subcommand_from write verify' -l key -x -d '32-bit key'
complete -c bootldr -n '__fish_seen_subcommand_from write verify' -l key-file -r -F -d 'File holding the key'
complete -c bootldr -n '__fish_seen_subcommand_from write' -l verify -d 'Read back and compare'
complete -c bootldr -n '__fish_seen_subcommand_from write' -l boot -d 'Start the program afterwards'
complete -c bootldr -n '__fish_seen_subcommand_from write' -l fast-baud -x -a "$rates" -d 'Rate for the download'
complete -c bootldr -n '__fish_seen_subcommand_from write uart' -l clock -x -a 'default rc24m xtal24m dpll48m' -d 'Clock source'
complete -c bootldr -n '__fish_seen_subcommand_from otp-test' -l mode -x -a 'ones random' -d 'Test values'
complete -c bootldr -n '__fish_seen_subcommand_from uart' -a "$rates"
complete -c bootldr -n '__fish_seen_subcommand_from run' -F
complete -c bootldr -n '__fish_seen_subcommand_from run' -l report -r -F -d 'Append one record per device to FILE'
complete -c bootldr -n '__fish_seen_subcommand_from run' -l loop -d 'Run as a station, board after board'
complete -c bootldr -n '__fish_seen_subcommand_from run' -l quota -x -d 'Stop after N boards passed on all ports'
complete -c bootldr -n '__fish_seen_subcommand_from run' -l operator -x -d 'The operator, in every record'
complete -c bootldr -n '__fish_seen_subcommand_from run' -l batch -x -d 'The batch, in every record'
complete -c bootldr -n '__fish_seen_subcommand_from run' -l work-order -x -d 'The work order, in every record'
complete -c bootldr -n '__fish_seen_subcommand_from run' -l on-pass -x -a '(__fish_complete_command)' -d 'Command after each board that passed'
complete -c bootldr -n '__fish_seen_subcommand_from run' -l on-fail -x -a '(__fish_complete_command)' -d 'Command after each board that failed'
complete -c bootldr -n '__fish_seen_subcommand_from report' -F
complete -c bootldr -n '__fish_seen_subcommand_from report' -l serial -x -d 'Records of this serial number'
complete -c bootldr -n '__fish_seen_subcommand_from report' -l since -x -d 'Records at or after this ISO 8601 time'
complete -c bootldr -n '__fish_seen_subcommand_from report' -l outcome -x -a 'pass fail completed error-status bad-response no-answer timed-out port-error port-lost no-port verify-failed cancelled unconfirmed usage output-error' -d 'Records that ended so'
