<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AddrBooter</name>
    <message>
        <source>Boot Option</source>
        <translation>Boot Option</translation>
    </message>
    <message>
        <source>启动地址：</source>
        <translation>Start address:</translation>
    </message>
    <message>
        <source>启动地址</source>
        <translation>Start address</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ArgumentReader</name>
    <message>
        <source>%1：“%2”不是 32 位数字（十进制、0x 十六进制或 0b 二进制）</source>
        <translation>%1: &apos;%2&apos; is not a 32-bit number (decimal, 0x hexadecimal or 0b binary)</translation>
    </message>
    <message>
        <source>%1：%2 不在 %3 到 %4 之间</source>
        <translation>%1: %2 is not from %3 to %4</translation>
    </message>
    <message>
        <source>%1：“%2”不是 1 字节以上的长度（数字，可以带 k 表示 1024 字节或 M 表示 1048576 字节）</source>
        <translation>%1: &apos;%2&apos; is not a length of 1 byte or more (a number, optionally with k for 1024 or M for 1048576 bytes)</translation>
    </message>
    <message>
        <source>%1：“%2”不是目标支持的波特率（%3）</source>
        <translation>%1: &apos;%2&apos; is not a rate of the target (%3)</translation>
    </message>
    <message>
        <source>%1：“%2”不是存储器类型（ram、flash 或 otp）</source>
        <translation>%1: &apos;%2&apos; is not a memory type (ram, flash or otp)</translation>
    </message>
    <message>
        <source>%1：“%2”不是时钟源（%3）</source>
        <translation>%1: &apos;%2&apos; is not a clock source (%3)</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>多余的参数“%1”（参数为：%2）</source>
        <translation>unexpected argument &apos;%1&apos; (the arguments are: %2)</translation>
    </message>
    <message>
        <source>缺少参数（参数为：%1）</source>
        <translation>missing arguments (the arguments are: %1)</translation>
    </message>
    <message>
        <source>位段的最高位，0 到 31（默认 31）。</source>
        <translation>The highest bit of the field, 0 to 31 (default 31).</translation>
    </message>
    <message>
        <source>位段的最低位，0 到 MSB（默认 0）。</source>
        <translation>The lowest bit of the field, 0 to MSB (default 0).</translation>
    </message>
    <message>
        <source>--lsb %1 大于 --msb %2</source>
        <translation>--lsb %1 is above --msb %2</translation>
    </message>
</context>
<context>
    <name>BoardHook</name>
    <message>
        <source>%1 的命令无法启动：%2</source>
        <translation>The %1 command could not be started: %2</translation>
    </message>
    <message>
        <source>%1 的命令 %2 秒后仍未结束，已终止</source>
        <translation>The %1 command had not ended after %2 s and was killed</translation>
    </message>
    <message>
        <source>%1 的命令异常终止</source>
        <translation>The %1 command crashed</translation>
    </message>
    <message>
        <source>%1 的命令以退出码 %2 结束</source>
        <translation>The %1 command ended with exit code %2</translation>
    </message>
</context>
<context>
    <name>BoardWatch</name>
    <message>
        <source>串口已断开：%1</source>
        <translation>The serial port is gone: %1</translation>
    </message>
    <message>
        <source>板子 %1 毫秒没有应答</source>
        <translation>The board did not answer for %1 ms</translation>
    </message>
</context>
<context>
    <name>BootCommand</name>
    <message>
        <source>在 ADDR 启动程序。</source>
        <translation>Start the program at ADDR.</translation>
    </message>
    <message>
        <source>启动 Flash 中的程序。</source>
        <translation>Start the program in Flash.</translation>
    </message>
    <message>
        <source>启动 RAM 中的程序。</source>
        <translation>Start the program in RAM.</translation>
    </message>
</context>
<context>
    <name>BootldrCli</name>
    <message>
        <source>--lang：“%1”不是 en 或 zh</source>
        <translation>--lang: &apos;%1&apos; is not en or zh</translation>
    </message>
    <message>
        <source>-b auto：run 不能搜索波特率，请给出目标的波特率</source>
        <translation>-b auto: run cannot search for the rate; give the target&apos;s rate</translation>
    </message>
    <message>
        <source>%1：“%2”不是步骤（dtr=0|1、rts=0|1、wait=毫秒，最多 %3）或预设（%4）</source>
        <translation>%1: &apos;%2&apos; is not a step (dtr=0|1, rts=0|1, wait=MS up to %3) or a preset (%4)</translation>
    </message>
</context>
<context>
    <name>BootldrTool</name>
    <message>
        <source>Korvanta BootLoader Tool</source>
        <translation>Korvanta BootLoader Tool</translation>
    </message>
    <message>
        <source>BootLoader Tool</source>
        <translation>BootLoader Tool</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>串口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial settings</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>存储区</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>MSB：</source>
        <translation>MSB:</translation>
    </message>
    <message>
        <source>MSB</source>
        <translation>MSB</translation>
    </message>
    <message>
        <source>LSB：</source>
        <translation>LSB:</translation>
    </message>
    <message>
        <source>LSB</source>
        <translation>LSB</translation>
    </message>
    <message>
        <source>值：</source>
        <translation>Value:</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>应用空间</source>
        <translation>Application images</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>RAM</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>OTP</source>
        <translation>OTP</translation>
    </message>
    <message>
        <source>加密 Bin</source>
        <translation>Encrypt</translation>
    </message>
    <message>
        <source>0x</source>
        <translation>0x</translation>
    </message>
    <message>
        <source>4 字节密钥</source>
        <translation>4-byte key</translation>
    </message>
    <message>
        <source>烧录后自动启动</source>
        <translation>Auto-start</translation>
    </message>
    <message>
        <source>镜像列表</source>
        <translation>Image list</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>OTP 测试</source>
        <translation>OTP test</translation>
    </message>
    <message>
        <source>烧录</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>擦除</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source> (虚拟串口)</source>
        <translation> (virtual port)</translation>
    </message>
    <message>
        <source>正在从地址 0x%1启动</source>
        <translation>Starting at address 0x%1</translation>
    </message>
    <message>
        <source>请检查长度是否合法（最多 %1 Word）</source>
        <translation>Check the length (at most %1 words)</translation>
    </message>
    <message>
        <source>任务运行中，请稍候</source>
        <translation>A task is running, please wait</translation>
    </message>
    <message>
        <source>烧录后校验</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>烧录前用 4 字节密钥对镜像数据做异或变换</source>
        <translation>XOR the image bytes with a 4-byte key before programming</translation>
    </message>
    <message>
        <source>烧录完成后从所选类型的起始地址启动程序</source>
        <translation>Start the program at the chosen type&apos;s base address after programming</translation>
    </message>
    <message>
        <source>烧录完成后读回每个镜像并比较</source>
        <translation>Read every image back and compare it after programming</translation>
    </message>
    <message>
        <source>已中断：未发送任何数据</source>
        <translation>Stopped: nothing was sent</translation>
    </message>
    <message>
        <source>作业</source>
        <translation>Job</translation>
    </message>
    <message>
        <source>无法保存设置：%1</source>
        <translation>Cannot save the settings: %1</translation>
    </message>
    <message>
        <source>串口，或 rfc2217://主机:端口</source>
        <translation>Serial port, or rfc2217://HOST:PORT</translation>
    </message>
</context>
<context>
    <name>CloseGuard</name>
    <message>
        <source>任务正在运行</source>
        <translation>A task is running</translation>
    </message>
    <message>
        <source>任务正在运行。</source>
        <translation>A task is running.</translation>
    </message>
    <message>
        <source>任务正在运行：%1。</source>
        <translation>A task is running: %1.</translation>
    </message>
    <message>
        <source>关闭窗口将在当前帧之后停止任务；目标中的数据可能只写入了一部分。</source>
        <translation>Closing the window stops the task after the frame in flight; the target may be left only partly written.</translation>
    </message>
    <message>
        <source>停止并关闭</source>
        <translation>Stop and Close</translation>
    </message>
    <message>
        <source>继续运行</source>
        <translation>Keep Running</translation>
    </message>
</context>
<context>
    <name>Command</name>
    <message>
        <source>连接目标：在唯一的 USB 串口适配器上握手。</source>
        <translation>Connect: a handshake on the only USB serial adapter.</translation>
    </message>
    <message>
        <source>下载 firmware.hex，读回校验，然后启动程序。</source>
        <translation>Download firmware.hex, verify it by read-back, then start the program.</translation>
    </message>
    <message>
        <source>同时给两个目标下载，下载期间切换到 1500000 波特。</source>
        <translation>Download to two targets at once, at 1500000 baud during the download.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>输出的语言：en（英文）或 zh（中文）。默认为英文，除非系统的首选界面语言是中文。JSON 消息总是英文。</source>
        <translation>The language of the output: en (English) or zh (Chinese). Default: English, unless the system&apos;s first UI language is Chinese. JSON messages are always English.</translation>
    </message>
    <message>
        <source>把双向的每一帧写到标准错误：自开始起的毫秒数、方向、请求、参数、状态和十六进制的字节。</source>
        <translation>Write every frame in both directions to stderr: milliseconds since the start, direction, request, parameter, status and the bytes in hexadecimal.</translation>
    </message>
    <message>
        <source>向标准输出写 JSON 对象（每个事件一行），而不是文本。</source>
        <translation>Write one JSON object per line and event to stdout instead of text.</translation>
    </message>
    <message>
        <source>不显示进度和状态行，只显示错误。</source>
        <translation>No progress and no status lines; errors only.</translation>
    </message>
    <message>
        <source>显示本帮助（在命令之后：该命令的帮助）。</source>
        <translation>Show this help (after a command: the command&apos;s).</translation>
    </message>
    <message>
        <source>显示版本。</source>
        <translation>Show the version.</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>success</translation>
    </message>
    <message>
        <source>目标以错误状态应答（或没有给出所要的数据）</source>
        <translation>the target answered with an error status (or without what was asked)</translation>
    </message>
    <message>
        <source>用法或输入有误（什么都没有发送）</source>
        <translation>usage or bad input (nothing was sent)</translation>
    </message>
    <message>
        <source>没有应答（握手次数用尽，或超时）</source>
        <translation>no answer (the handshakes ran out, or a time-out)</translation>
    </message>
    <message>
        <source>串口无法打开，或已断开</source>
        <translation>the port could not be opened, or was lost</translation>
    </message>
    <message>
        <source>校验发现了差异</source>
        <translation>verification found a difference</translation>
    </message>
    <message>
        <source>被中断：Ctrl-C 在当前帧之后停止</source>
        <translation>interrupted: Ctrl-C stops after the frame in flight</translation>
    </message>
    <message>
        <source>被 SIGTERM 结束（SIGHUP 为 129），同样在当前帧之后</source>
        <translation>ended by SIGTERM (129: SIGHUP), also after the frame in flight</translation>
    </message>
    <message>
        <source>没有 -p 时使用的串口</source>
        <translation>the port to use when no -p is given</translation>
    </message>
    <message>
        <source>系统没有列出的串口设备或网络串口（URL），用“:”分隔</source>
        <translation>serial devices the system does not list, or network ports (URLs), separated by &apos;:&apos;</translation>
    </message>
    <message>
        <source>没有 -b 时目标当前的波特率</source>
        <translation>the target&apos;s present rate when no -b is given</translation>
    </message>
    <message>
        <source>下载密钥（比 --key 安全：进程列表会显示 --key）</source>
        <translation>the download key (safer than --key, which the process list shows)</translation>
    </message>
    <message>
        <source>输出的语言：首选语言为中文时输出中文，否则为英文</source>
        <translation>the language of the output: Chinese when the first one is Chinese, else English</translation>
    </message>
    <message>
        <source>通过串口与单片机的引导程序通信：窗口中的每一个操作，都可以在命令行中完成。</source>
        <translation>Talks to a microcontroller&apos;s boot loader over a serial port: every operation of the window, from a shell.</translation>
    </message>
    <message>
        <source>数字可以是十进制、带 0x 的十六进制或带 0b 的二进制；长度还可以带 k（1024）或 M（1048576）。结果写到标准输出；进度、状态行和错误写到标准错误。</source>
        <translation>Numbers are decimal, hexadecimal with 0x or binary with 0b; lengths also take k (1024) or M (1048576). Results go to stdout; progress, status lines and errors to stderr.</translation>
    </message>
    <message>
        <source>没有给出命令</source>
        <translation>no command given</translation>
    </message>
    <message>
        <source>未知的命令“%1”</source>
        <translation>unknown command &apos;%1&apos;</translation>
    </message>
    <message>
        <source>退出码：</source>
        <translation>Exit codes:</translation>
    </message>
    <message>
        <source>多个串口时，退出码取所有串口中最大的一个。</source>
        <translation>With several ports the highest code of all of them.</translation>
    </message>
    <message>
        <source>用法：bootldr [选项] 命令 [参数]</source>
        <translation>Usage: bootldr [options] COMMAND [ARGUMENTS]</translation>
    </message>
    <message>
        <source>选项：</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>命令：</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>环境变量：</source>
        <translation>Environment:</translation>
    </message>
    <message>
        <source>示例：</source>
        <translation>Examples:</translation>
    </message>
    <message>
        <source>用法：bootldr [选项] %1 %2</source>
        <translation>Usage: bootldr [options] %1 %2</translation>
    </message>
    <message>
        <source>目标当前使用的波特率（默认：BOOTLDR_BAUD，否则为 115200）。auto：先像 detect 一样找出目标应答的波特率。</source>
        <translation>The rate the target uses now (default: BOOTLDR_BAUD, else 115200). auto: first find the rate the target answers at, as detect does.</translation>
    </message>
    <message>
        <source>打开串口之后、第一次握手之前驱动 DTR/RTS 线，例如 dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0（1 为有效，wait 以毫秒计），或预设：%1。</source>
        <translation>Drive the DTR/RTS lines after opening the port, before the first handshake, e.g. dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0 (1 asserts, wait in milliseconds), or a preset: %1.</translation>
    </message>
    <message>
        <source>命令结束之后（失败时也一样）驱动 DTR/RTS 线，写法同 --before。</source>
        <translation>Drive the DTR/RTS lines once the command is over (after a failure too), written as for --before.</translation>
    </message>
    <message>
        <source>一帧的应答丢失或受损时重发的次数，0 到 10（默认：2；作业文件的 retries；0 为不重发）。</source>
        <translation>How often a frame whose answer was lost or damaged goes again, 0 to 10 (default: 2; a job file&apos;s retries; 0 never).</translation>
    </message>
    <message>
        <source>%1：没有给出值</source>
        <translation>%1: no value given</translation>
    </message>
    <message>
        <source>运行成功，但结果无法写入（read -o FILE、标准输出）；或 run 无法使用序列号计数文件或报告</source>
        <translation>the run went well, but its result could not be written (read -o FILE, standard output); or run could not use the serial number counter file or the report</translation>
    </message>
    <message>
        <source>run 等待其他设备或进程占用的序列号计数文件或报告的锁的最长时间，以毫秒计（默认 10000）</source>
        <translation>how long run waits for the lock of the serial number counter file or the report that another device or process holds, in milliseconds (default 10000)</translation>
    </message>
    <message>
        <source>其下的 bootldr/rates.json 记住每个串口上次使用的波特率（默认：~/.local/state）</source>
        <translation>the folder whose bootldr/rates.json keeps the rate each port was used at last (default: ~/.local/state)</translation>
    </message>
    <message>
        <source>help 只接受一个命令名</source>
        <translation>help takes one command name</translation>
    </message>
    <message>
        <source>显示帮助；help 命令：该命令的参数和选项。</source>
        <translation>Show the help; help COMMAND: a command&apos;s arguments and options.</translation>
    </message>
    <message>
        <source>运行“bootldr help 命令”查看一个命令的参数和选项，运行“bootldr --help”查看全局选项、退出码和环境变量。</source>
        <translation>Run &apos;bootldr help COMMAND&apos; for a command&apos;s arguments and options, &apos;bootldr --help&apos; for the global options, the exit codes and the environment.</translation>
    </message>
    <message>
        <source>运行“bootldr help 命令”或“bootldr 命令 --help”查看一个命令的参数和选项。</source>
        <translation>Run &apos;bootldr help COMMAND&apos; or &apos;bootldr COMMAND --help&apos; for a command&apos;s arguments and options.</translation>
    </message>
    <message>
        <source>全局选项（%1）见“bootldr --help”。</source>
        <translation>Global options (%1): see &apos;bootldr --help&apos;.</translation>
    </message>
    <message>
        <source>寄存器读写没有应答：它可能已执行，也可能未执行（从不重复发送）</source>
        <translation>no answer to a register read or write: it may or may not have been done (it is never sent twice)</translation>
    </message>
    <message>
        <source>目标设备的串口：路径或名称，或按它是什么：usb-serial:序列号、usb-path:位置（USB 接口在系统中的位置，如 1-1.2:1.0）、all-usb（每个 USB 串口适配器）；或网络上串口服务器的端口：rfc2217://主机:端口（本工具设置速率和调制解调器控制线）、tcp://主机:端口（只传字节，速率由服务器决定）。重复给出可同时在多个目标上运行命令。默认：BOOTLDR_PORT；否则为唯一的 USB 串口适配器或 BOOTLDR_PORTS 中唯一的条目。</source>
        <translation>The serial port of the target: a path or name, or a port by what it is: usb-serial:SERIAL, usb-path:LOCATION (where the USB interface is in the system, such as 1-1.2:1.0), all-usb (every USB serial adapter); or a serial server&apos;s port on the network: rfc2217://HOST:PORT (the tool sets the rate and the modem lines), tcp://HOST:PORT (bytes only, the rate is the server&apos;s). Repeat it to run the command on several targets at once. Default: BOOTLDR_PORT, else the only USB serial adapter or the only entry of BOOTLDR_PORTS.</translation>
    </message>
</context>
<context>
    <name>DetectCommand</name>
    <message>
        <source>找出目标应答的波特率。</source>
        <translation>Find the rate the target answers at.</translation>
    </message>
    <message>
        <source>依次尝试目标的 %1 个波特率：上次在该串口上成功使用的波特率，然后是 115200，其余从快到慢；每个波特率最多握手 %2 次。全部尝试一遍最多约需 %3 秒（每次握手后重新打开串口，另需少许时间）。忽略 -b；--before 只在第一个波特率之前驱动一次。-b auto 在任何命令之前做同样的搜索。</source>
        <translation>Tries the target&apos;s %1 rates in turn: the rate last used successfully on the port, then 115200, then the rest fastest first; at most %2 handshakes a rate. Trying them all waits at most about %3 s for answers (opening the port again after each handshake adds a little). -b is ignored; --before is driven once, before the first rate. -b auto makes the same search before any command.</translation>
    </message>
    <message>
        <source>说明 /dev/ttyUSB0 上的目标以哪个波特率应答。</source>
        <translation>Say at which rate the target on /dev/ttyUSB0 answers.</translation>
    </message>
    <message>
        <source>先找出波特率，再以该波特率读取寄存器。</source>
        <translation>Find the rate, then read the register at that rate.</translation>
    </message>
    <message>
        <source>目标在 %1 波特应答</source>
        <translation>target answers at %1 baud</translation>
    </message>
</context>
<context>
    <name>Download</name>
    <message>
        <source>请先指定需要烧录的 App 文件</source>
        <translation>Add the image files to program first</translation>
    </message>
    <message>
        <source>镜像文件已改变：%1</source>
        <translation>The image file has changed since it was added: %1</translation>
    </message>
    <message>
        <source>%1 与 %2 在地址 0x%3 处重叠</source>
        <translation>%1 and %2 overlap at 0x%3</translation>
    </message>
</context>
<context>
    <name>EraseCommand</name>
    <message>
        <source>擦除 BLOCKS 个 4 KiB 的 Flash 块：从包含 ADDR 的块开始，最多到 Flash 的末尾。</source>
        <translation>Erase BLOCKS blocks of 4 KiB of Flash, from the block that holds ADDR to at most the end of Flash.</translation>
    </message>
    <message>
        <source>擦除 Flash 的第一个块。</source>
        <translation>Erase the first block of Flash.</translation>
    </message>
    <message>
        <source>从 0x10004000 起擦除 64 KiB。</source>
        <translation>Erase 64 KiB from 0x10004000.</translation>
    </message>
    <message>
        <source>ADDR：0x%1 不在 Flash 内（0x%2 到 0x%3）</source>
        <translation>ADDR: 0x%1 is not in Flash (0x%2 to 0x%3)</translation>
    </message>
</context>
<context>
    <name>FlashEraseDialog</name>
    <message>
        <source>Flash</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>目标地址：</source>
        <translation>Start address:</translation>
    </message>
    <message>
        <source>目标地址</source>
        <translation>Start address</translation>
    </message>
    <message>
        <source>块数</source>
        <translation>Blocks</translation>
    </message>
    <message>
        <source>擦除</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ImageCommand</name>
    <message>
        <source>以 1024 字节为一块下载镜像文件（原始、Intel HEX、S-record、ELF）；可以校验、启动、提速。</source>
        <translation>Download image files (raw, Intel HEX, S-record, ELF) in 1024-byte chunks; optionally verify, start, go faster.</translation>
    </message>
    <message>
        <source>读回镜像所在的范围并与文件比较；什么都不写入。</source>
        <translation>Read the images&apos; ranges back and compare them with the files; nothing is written.</translation>
    </message>
    <message>
        <source>检查目标中是否是 firmware.hex 的内容。</source>
        <translation>Check that the target holds what firmware.hex holds.</translation>
    </message>
    <message>
        <source>把 RAM 中 0x2000 处的内容与 app.bin 比较。</source>
        <translation>Compare RAM at 0x2000 with app.bin.</translation>
    </message>
    <message>
        <source>下载 HEX 文件中的每个镜像，地址取自文件。</source>
        <translation>Download every image of a HEX file, at the addresses the file gives.</translation>
    </message>
    <message>
        <source>把原始文件下载到 Flash 的开头，读回校验，然后启动。</source>
        <translation>Download a raw file to the start of Flash, verify it by read-back, then start it.</translation>
    </message>
    <message>
        <source>用密钥文件中的密钥下载 ELF 文件，下载期间使用 1500000 波特。</source>
        <translation>Download an ELF file keyed with the key file&apos;s key, at 1500000 baud during the download.</translation>
    </message>
    <message>
        <source>HEX、S-record 和 ELF 文件自带地址；每段连续的数据是一个镜像，类型由它所在的存储区决定。原始文件放到 ADDR；否则放到文件名给出的地址（app_0x2000.bin：该类型的基地址 + 0x2000）；否则放到其类型的基地址。它的类型为 --type；否则为 ADDR 所在存储区的类型；否则为 flash。
密钥也可以来自环境变量 BOOTLDR_KEY。</source>
        <translation>HEX, S-record and ELF files carry their own addresses; each run of data is one image, typed by the memory area that holds it. A raw file goes to ADDR, else to the address its name gives (app_0x2000.bin: the type&apos;s base + 0x2000), else to its type&apos;s base; its type is --type, else that of the area holding ADDR, else flash.
The key may also come from the environment variable BOOTLDR_KEY.</translation>
    </message>
    <message>
        <source>原始文件的存储器类型：ram、flash 或 otp。</source>
        <translation>The memory type of raw files: ram, flash or otp.</translation>
    </message>
    <message>
        <source>最后一块之后，读回每个镜像并比较（有差异时退出码为 5）。</source>
        <translation>After the last chunk, read every image back and compare (exit code 5 on a difference).</translation>
    </message>
    <message>
        <source>最后启动程序：在 ADDR 启动（--boot ADDR 或 --boot=ADDR）；只写 --boot 时，在 --type 的基地址启动，否则在第一个镜像类型的基地址启动。只有下一个参数是数字、并且没有以它为名的文件时，--boot 才把它当作 ADDR：--boot fw.bin 是文件前单独的 --boot。</source>
        <translation>End with a start of the program: at ADDR (--boot ADDR or --boot=ADDR); --boot alone starts at the base of --type, else of the first image&apos;s type. --boot takes the next argument as ADDR only when it is a number and no file of that name exists: --boot fw.bin is --boot alone before a file.</translation>
    </message>
    <message>
        <source>下载期间把目标和串口切换到 RATE，之后再切换回来（--boot 之后不切换回来）。</source>
        <translation>Switch the target and the port to RATE for the download and back afterwards (not after a --boot).</translation>
    </message>
    <message>
        <source>--fast-baud 使用的目标时钟源：default、rc24m、xtal24m 或 dpll48m。</source>
        <translation>The target&apos;s clock source for --fast-baud: default, rc24m, xtal24m or dpll48m.</translation>
    </message>
    <message>
        <source>然后在 0x%1 启动</source>
        <translation>then start at 0x%1</translation>
    </message>
    <message>
        <source>--clock：只能与 --fast-baud 一起使用</source>
        <translation>--clock: only with --fast-baud</translation>
    </message>
</context>
<context>
    <name>ImageList</name>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>镜像</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>请检查密钥是否合法</source>
        <translation>Check the key</translation>
    </message>
    <message>
        <source>请先选择 App 类型</source>
        <translation>Choose the image type first</translation>
    </message>
    <message>
        <source>请选择 App 程序文件</source>
        <translation>Choose image files</translation>
    </message>
    <message>
        <source>Bin(*.bin);;Intel HEX(*.hex *.ihex);;S-record(*.srec *.s19 *.s28 *.s37 *.mot);;ELF(*.elf *.axf *.out);;All Files(*)</source>
        <translation>Binary (*.bin);;Intel HEX (*.hex *.ihex);;S-record (*.srec *.s19 *.s28 *.s37 *.mot);;ELF (*.elf *.axf *.out);;All Files (*)</translation>
    </message>
    <message>
        <source>Flash 镜像已选择加密，但加密选项只在 Flash 页生效：请回到 Flash 页再烧录，或取消“加密 Bin”</source>
        <translation>Encryption is chosen for the Flash images, but it applies only on the Flash tab: program from the Flash tab, or clear &quot;Encrypt image&quot;</translation>
    </message>
    <message>
        <source>列表已清空</source>
        <translation>List cleared</translation>
    </message>
    <message numerus="yes">
        <source>镜像列表已清空（%n 个镜像）</source>
        <translation>
            <numerusform>Image list cleared (%n image)</numerusform>
            <numerusform>Image list cleared (%n images)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>上次列表中的 %n 个文件已不存在，未恢复：%1</source>
        <translation>
            <numerusform>%n file of the last list is gone and was not put back: %1</numerusform>
            <numerusform>%n files of the last list are gone and were not put back: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>密钥来自%1，不显示</source>
        <translation>The key comes from %1 and is not shown</translation>
    </message>
</context>
<context>
    <name>ImageLoader</name>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>无法使用 ELF 库</source>
        <translation>The ELF library cannot be used</translation>
    </message>
    <message>
        <source>不是有效的 ELF 文件</source>
        <translation>Not a valid ELF file</translation>
    </message>
    <message>
        <source>只支持 32 位或 64 位小端 ELF 文件</source>
        <translation>Only 32- or 64-bit little-endian ELF files are supported</translation>
    </message>
    <message>
        <source>ELF 程序头表已损坏</source>
        <translation>The ELF program header table is damaged</translation>
    </message>
    <message>
        <source>ELF 段的文件大小超过了内存大小</source>
        <translation>An ELF segment has more file data than memory</translation>
    </message>
    <message>
        <source>文件不完整，ELF 段超出了文件末尾</source>
        <translation>The file is incomplete: an ELF segment runs past its end</translation>
    </message>
    <message>
        <source>%1：地址 0x%2 起的 ELF 段超出了 32 位地址范围</source>
        <translation>%1: the ELF segment at 0x%2 runs past the 32-bit address range</translation>
    </message>
    <message>
        <source>%1：地址 0x%2 处的数据在两个 ELF 段中重复出现</source>
        <translation>%1: the data at 0x%2 appears in two ELF segments</translation>
    </message>
    <message>
        <source>无法读取镜像文件：%1</source>
        <translation>Cannot read the image file: %1</translation>
    </message>
    <message>
        <source>%1：文件中没有可下载的数据</source>
        <translation>%1: the file holds no data to download</translation>
    </message>
    <message>
        <source>%1：地址 0x%2 不在 RAM、Flash 或 OTP 内</source>
        <translation>%1: address 0x%2 is not in RAM, Flash or OTP</translation>
    </message>
    <message>
        <source>%1：地址 0x%2 起的数据越过了 %3 的末尾 0x%4</source>
        <translation>%1: the data from 0x%2 runs past the end of %3 at 0x%4</translation>
    </message>
    <message>
        <source>数据超出了 32 位地址范围</source>
        <translation>data past the 32-bit address range</translation>
    </message>
    <message>
        <source>地址 0x%1 处的数据重复出现</source>
        <translation>the data at 0x%1 appears twice</translation>
    </message>
    <message>
        <source>记录格式错误</source>
        <translation>malformed record</translation>
    </message>
    <message>
        <source>校验和错误</source>
        <translation>checksum error</translation>
    </message>
    <message>
        <source>不支持的记录类型 %1</source>
        <translation>unsupported record type %1</translation>
    </message>
    <message>
        <source>结束记录之后还有内容</source>
        <translation>content after the end record</translation>
    </message>
    <message>
        <source>%1：文件是空的</source>
        <translation>%1: the file is empty</translation>
    </message>
    <message>
        <source>%1 第 %2 行之后：文件不完整，缺少结束记录</source>
        <translation>%1 after line %2: the file is incomplete, the end record is missing</translation>
    </message>
    <message>
        <source>%1 第 %2 行：%3</source>
        <translation>%1 line %2: %3</translation>
    </message>
    <message>
        <source>记录数为 %1，实际有 %2 条数据记录</source>
        <translation>the record count says %1, there are %2 data records</translation>
    </message>
    <message>
        <source>ELF 节头表已损坏</source>
        <translation>the ELF section header table is damaged</translation>
    </message>
    <message>
        <source>%1：已分配的节 %2 不在任何可加载段内</source>
        <translation>%1: the allocated section %2 lies in no loadable segment</translation>
    </message>
    <message>
        <source>%1 不是普通文件，不能用作镜像</source>
        <translation>%1 is not a regular file and cannot be an image</translation>
    </message>
    <message>
        <source>%1：文件太大（%2 字节）</source>
        <translation>%1: the file is too large (%2 bytes)</translation>
    </message>
    <message>
        <source>（按内容读作 %1 文件）</source>
        <translation> (read as %1 by its content)</translation>
    </message>
    <message>
        <source>镜像地址 0x%1 不在 %2 区域内：%3</source>
        <translation>The image address 0x%1 is not in the %2 area: %3</translation>
    </message>
    <message>
        <source>镜像超出 %1 区域（结束于 0x%2）：%3</source>
        <translation>The image runs past the %1 area (it ends at 0x%2): %3</translation>
    </message>
    <message>
        <source>没有节头的 ELF 文件，其可加载段含有 ELF 文件头或程序头表，分不清段中哪些字节属于程序（请使用带节头的 ELF 文件，或由它生成的 HEX 文件）</source>
        <translation>An ELF file without section headers whose loadable segment holds the ELF header or the program header table: which of the segment&apos;s bytes belong to the program cannot be told (use the ELF file with its section headers, or a HEX file made from it)</translation>
    </message>
</context>
<context>
    <name>ImageSelection</name>
    <message>
        <source>%1：@ 之后的地址“%2”不是 32 位数字</source>
        <translation>%1: the address after @, &apos;%2&apos;, is not a 32-bit number</translation>
    </message>
    <message>
        <source>%1：0x%2 不在 RAM、Flash 或 OTP 中；请给出 --type</source>
        <translation>%1: 0x%2 is not in RAM, Flash or OTP; give --type</translation>
    </message>
    <message>
        <source>%1：%2，地址 0x%3，%4 字节</source>
        <translation>%1: %2 at 0x%3, %4 bytes</translation>
    </message>
</context>
<context>
    <name>Job</name>
    <message>
        <source>%1 毫秒内未能加锁</source>
        <translation>could not lock it within %1 ms</translation>
    </message>
    <message>
        <source>无法读取任务文件 %1：%2</source>
        <translation>Cannot read the job file %1: %2</translation>
    </message>
    <message>
        <source>%1：环境变量 %2 未设置，或不是一到八位十六进制数字的密钥</source>
        <translation>%1: the environment variable %2 is not set, or holds no key of one to eight hexadecimal digits</translation>
    </message>
    <message>
        <source>%1：segment 只用于自带地址的文件（HEX、S-record、ELF）</source>
        <translation>%1: segment is only for files that carry their own addresses (HEX, S-record, ELF)</translation>
    </message>
    <message>
        <source>缺少 %1：原始镜像 %2 需要地址</source>
        <translation>%1 is missing: the raw image %2 needs an address</translation>
    </message>
    <message>
        <source>镜像文件为空：%1</source>
        <translation>The image file is empty: %1</translation>
    </message>
    <message>
        <source>%1：0x%2 不在 RAM、Flash 或 OTP 内，请给出 type</source>
        <translation>%1: 0x%2 is not in RAM, Flash or OTP; give type</translation>
    </message>
    <message>
        <source>%1：%2 自带地址和类型；只有同时给出 segment（其中一段）时才能改动</source>
        <translation>%1: %2 carries its own addresses and types; they can be changed only together with segment (one of its runs)</translation>
    </message>
    <message>
        <source>%1：%2 只有 %3 段数据（从 0 数起）</source>
        <translation>%1: %2 has only %3 runs of data (counted from 0)</translation>
    </message>
    <message>
        <source>%1：无法读取密钥文件 %2：%3</source>
        <translation>%1: cannot read the key file %2: %3</translation>
    </message>
    <message>
        <source>%1：密钥文件 %2 的第一行应为一到八位十六进制数字</source>
        <translation>%1: the first line of the key file %2 must be one to eight hexadecimal digits</translation>
    </message>
    <message>
        <source>%1：序列号的 %2 个字节跨越了镜像 %3 的边界（0x%4 到 0x%5）</source>
        <translation>%1: the serial number&apos;s %2 bytes cross the edge of the image %3 (0x%4 to 0x%5)</translation>
    </message>
    <message>
        <source>%1：序列号的 %2 个字节（0x%3 起）不全在 RAM、Flash 或 OTP 内</source>
        <translation>%1: the serial number&apos;s %2 bytes (from 0x%3) are not all in RAM, Flash or OTP</translation>
    </message>
    <message>
        <source>序列号 %1 超出格式 %2 的范围</source>
        <translation>The serial number %1 does not fit the format %2</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>serial number</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>未知的键 %1（可用的键：%2）</source>
        <translation>Unknown key %1 (the keys are: %2)</translation>
    </message>
    <message>
        <source>缺少 %1</source>
        <translation>%1 is missing</translation>
    </message>
    <message>
        <source>%1 应为对象 {…}</source>
        <translation>%1 must be an object {…}</translation>
    </message>
    <message>
        <source>%1 应为文本 &quot;…&quot;</source>
        <translation>%1 must be a text &quot;…&quot;</translation>
    </message>
    <message>
        <source>%1 不能为空</source>
        <translation>%1 must not be empty</translation>
    </message>
    <message>
        <source>%1 应为 true 或 false</source>
        <translation>%1 must be true or false</translation>
    </message>
    <message>
        <source>%1 应为 0 到 %2 之间的整数（数字，或 &quot;0x…&quot; 形式的文本）</source>
        <translation>%1 must be a whole number from 0 to %2 (a number, or a text such as &quot;0x…&quot;)</translation>
    </message>
    <message>
        <source>%1 应为 32 位地址，如 &quot;0x10000000&quot;</source>
        <translation>%1 must be a 32-bit address, such as &quot;0x10000000&quot;</translation>
    </message>
    <message>
        <source>%1 应为 %2 到 %3 之间的整数</source>
        <translation>%1 must be a whole number from %2 to %3</translation>
    </message>
    <message>
        <source>%1 应为 %2 之一</source>
        <translation>%1 must be one of %2</translation>
    </message>
    <message>
        <source>%1 不能是密钥本身：请给出 {&quot;env&quot;: &quot;环境变量名&quot;} 或 {&quot;file&quot;: &quot;密钥文件&quot;}</source>
        <translation>%1 cannot be the key itself: give {&quot;env&quot;: &quot;VARIABLE&quot;} or {&quot;file&quot;: &quot;key file&quot;}</translation>
    </message>
    <message>
        <source>%1 应只含 env 或 file 其中之一</source>
        <translation>%1 must hold one of env or file</translation>
    </message>
    <message>
        <source>%1 不是合法的环境变量名</source>
        <translation>%1 is not a valid environment variable name</translation>
    </message>
    <message>
        <source>%1 只用于 decimal 和 hex 格式</source>
        <translation>%1 is only for the formats decimal and hex</translation>
    </message>
    <message>
        <source>%1 不能为 0</source>
        <translation>%1 must not be 0</translation>
    </message>
    <message>
        <source>%1 应为 true、false 或地址</source>
        <translation>%1 must be true, false or an address</translation>
    </message>
    <message>
        <source>%1 不是目标支持的波特率（%2）</source>
        <translation>%1 is not a rate of the target (%2)</translation>
    </message>
    <message>
        <source>%1 只与 %2 一起使用</source>
        <translation>%1 goes only with %2</translation>
    </message>
    <message>
        <source>%1 第 %2 行：%3</source>
        <translation>%1 line %2: %3</translation>
    </message>
    <message>
        <source>JSON 语法错误：%1</source>
        <translation>JSON syntax error: %1</translation>
    </message>
    <message>
        <source>任务文件应为一个 JSON 对象 {…}</source>
        <translation>A job file must be one JSON object {…}</translation>
    </message>
    <message>
        <source>%1 出现了两次</source>
        <translation>%1 is given twice</translation>
    </message>
    <message>
        <source>%1 应为 %2：这是本程序能读的任务文件版本</source>
        <translation>%1 must be %2: the version of job files this program reads</translation>
    </message>
    <message>
        <source>%1 应为至少含一个镜像的数组 […]</source>
        <translation>%1 must be an array […] of at least one image</translation>
    </message>
    <message>
        <source>无法保存任务文件 %1：%2</source>
        <translation>Cannot save the job file %1: %2</translation>
    </message>
    <message>
        <source>报告文件 %1：%2</source>
        <translation>Report file %1: %2</translation>
    </message>
    <message>
        <source>序列号计数文件 %1：%2</source>
        <translation>Serial number counter file %1: %2</translation>
    </message>
    <message>
        <source>内容无法识别（应为 next=数字）</source>
        <translation>its contents cannot be read (next=NUMBER expected)</translation>
    </message>
    <message>
        <source>序列号已用完</source>
        <translation>every serial number is used</translation>
    </message>
    <message>
        <source>无法创建锁文件 %1</source>
        <translation>cannot create the lock file %1</translation>
    </message>
    <message>
        <source>无法创建锁文件 %1：%2</source>
        <translation>cannot create the lock file %1: %2</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>右引号之后还有字符</source>
        <translation>characters after a closing quote</translation>
    </message>
    <message>
        <source>没有用引号括起的字段中有引号</source>
        <translation>a quote in a field that is not quoted</translation>
    </message>
    <message>
        <source>引号没有闭合</source>
        <translation>a quote that is never closed</translation>
    </message>
    <message>
        <source>%1 的扩展名应为 .csv（逗号分隔）、.jsonl（每行一个 JSON 对象）或 .sqlite（SQLite 数据库）</source>
        <translation>%1 must end in .csv (comma-separated), .jsonl (one JSON object a line) or .sqlite (an SQLite database)</translation>
    </message>
    <message>
        <source>第一行不是报告的表头</source>
        <translation>the first line is not a report&apos;s header</translation>
    </message>
    <message>
        <source>不是 SQLite 数据库</source>
        <translation>not an SQLite database</translation>
    </message>
    <message>
        <source>缺少 Qt 的 SQLite 驱动（Debian 的 %1 软件包）</source>
        <translation>Qt&apos;s SQLite driver is missing (Debian&apos;s package %1)</translation>
    </message>
    <message>
        <source>表 %1 不是报告的记录表</source>
        <translation>the table %1 is not a report&apos;s table of records</translation>
    </message>
    <message>
        <source>没有报告的记录表 %1</source>
        <translation>no report table %1</translation>
    </message>
    <message>
        <source>第 %1 行：%2</source>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>%1 的值“%2”无法读取</source>
        <translation>the value “%2” of %1 cannot be read</translation>
    </message>
    <message>
        <source>有 %1 个字段，表头有 %2 个</source>
        <translation>%1 fields where the header has %2</translation>
    </message>
    <message>
        <source>不是 JSON 对象</source>
        <translation>not a JSON object</translation>
    </message>
    <message>
        <source>%1：%2 已改变：SHA-256 是 %3…，作业要求 %4…</source>
        <translation>%1: %2 has changed: its SHA-256 is %3…, the job asks for %4…</translation>
    </message>
    <message>
        <source>%1 应为 64 位十六进制数字：文件的 SHA-256</source>
        <translation>%1 should be 64 hexadecimal digits: the file&apos;s SHA-256</translation>
    </message>
    <message>
        <source>%1 应为 {&quot;register&quot;: 地址} 或 {&quot;memory&quot;: 地址, &quot;length&quot;: 字节数} 其中之一</source>
        <translation>%1 should be one of {&quot;register&quot;: address} and {&quot;memory&quot;: address, &quot;length&quot;: bytes}</translation>
    </message>
    <message>
        <source>%1：0x%2 起的 %3 个字节不全在 RAM、Flash 或 OTP 内</source>
        <translation>%1: the %3 bytes from 0x%2 are not all inside RAM, Flash or OTP</translation>
    </message>
</context>
<context>
    <name>JobFiles</name>
    <message>
        <source>列表中没有镜像，没有可保存的作业</source>
        <translation>The image list is empty: there is no job to save</translation>
    </message>
    <message>
        <source>作业文件 (*.%1)</source>
        <translation>Job files (*.%1)</translation>
    </message>
    <message>
        <source>保存作业</source>
        <translation>Save Job</translation>
    </message>
    <message>
        <source>作业文件 (*.%1);;All Files(*)</source>
        <translation>Job files (*.%1);;All Files(*)</translation>
    </message>
    <message>
        <source>打开作业</source>
        <translation>Open Job</translation>
    </message>
    <message>
        <source>作业未保存：%1</source>
        <translation>Job not saved: %1</translation>
    </message>
    <message>
        <source>作业已保存：%1</source>
        <translation>Job saved: %1</translation>
    </message>
    <message>
        <source>作业已保存：%1（不含密钥：bootldr run 从环境变量 %2 读取）</source>
        <translation>Job saved: %1 (without the key: bootldr run reads it from the environment variable %2)</translation>
    </message>
    <message>
        <source>作业已保存：%1（不含密钥：bootldr run 从密钥文件 %2 读取）</source>
        <translation>Job saved: %1 (without the key: bootldr run reads it from the key file %2)</translation>
    </message>
    <message>
        <source>作业已打开：%1，但密钥未能读取，请输入密钥：%2</source>
        <translation>Job opened: %1, but its key could not be read; type the key: %2</translation>
    </message>
    <message numerus="yes">
        <source>作业已打开：%1（%n 个镜像）</source>
        <translation>
            <numerusform>Job opened: %1 (%n image)</numerusform>
            <numerusform>Job opened: %1 (%n images)</numerusform>
        </translation>
    </message>
    <message>
        <source>已保存作业 %1</source>
        <translation>Job saved: %1</translation>
    </message>
    <message>
        <source>已打开作业 %1</source>
        <translation>Job opened: %1</translation>
    </message>
    <message>
        <source>环境变量 %1</source>
        <translation>the environment variable %1</translation>
    </message>
    <message>
        <source>密钥文件 %1</source>
        <translation>the key file %1</translation>
    </message>
    <message>
        <source>已被替换的文件不再固定 SHA-256：%1</source>
        <translation>Files replaced no longer have their SHA-256 pinned: %1</translation>
    </message>
</context>
<context>
    <name>KeySource</name>
    <message>
        <source>用这个 32 位密钥（一到八位十六进制数字）变换镜像的字节。本机的每个用户都能在进程列表中看到它：请优先使用 --key-file 或 BOOTLDR_KEY。</source>
        <translation>Transform the image bytes with this 32-bit key (one to eight hexadecimal digits). Every user of the machine can read it in the process list: prefer --key-file or BOOTLDR_KEY.</translation>
    </message>
    <message>
        <source>从 FILE 读取密钥（文件的第一行）。</source>
        <translation>Read the key from FILE (its first line).</translation>
    </message>
    <message>
        <source>--key 和 --key-file：只能给出其中一个</source>
        <translation>--key and --key-file: give one of them</translation>
    </message>
    <message>
        <source>--key-file：无法读取 %1：%2</source>
        <translation>--key-file: cannot read %1: %2</translation>
    </message>
    <message>
        <source>密钥文件 %1</source>
        <translation>the key file %1</translation>
    </message>
    <message>
        <source>%1：密钥必须是一到八位十六进制数字，可以带 0x</source>
        <translation>%1: the key must be one to eight hexadecimal digits, with or without 0x</translation>
    </message>
</context>
<context>
    <name>ManualPage</name>
    <message>
        <source>在命令行中通过串口与单片机的引导程序通信</source>
        <translation>talk to a microcontroller boot loader over a serial port from a shell</translation>
    </message>
    <message>
        <source>示例：</source>
        <translation>Examples:</translation>
    </message>
    <message>
        <source>运行期间打开的串口的锁文件。运行结束时删除，被 Ctrl-C、SIGTERM 或 SIGHUP 结束时也一样。</source>
        <translation>The lock files of the serial ports a run has open; removed when the run ends, also when it is ended by Ctrl-C, SIGTERM or SIGHUP.</translation>
    </message>
    <message>
        <source>显示帮助，与 --help 相同；给出命令时显示该命令的参数、选项和示例，与“bootldr 命令 --help”相同。没有给出命令时 bootldr 显示用法并以退出码 2 结束。</source>
        <translation>Shows the help, as --help does; with a command, that command&apos;s arguments, options and examples, as &apos;bootldr COMMAND --help&apos; does. Without a command bootldr shows the usage and ends with exit code 2.</translation>
    </message>
    <message>
        <source>每个串口上次成功使用的波特率（没有设置 XDG_STATE_HOME 时为 ~/.local/state/bootldr/rates.json）。detect 和 -b auto 先试这个波特率。</source>
        <translation>The rate each port was used at last by a successful command (~/.local/state/bootldr/rates.json when XDG_STATE_HOME is not set). detect and -b auto try this rate first.</translation>
    </message>
</context>
<context>
    <name>MemView</name>
    <message>
        <source>查看存储区</source>
        <translation>View memory</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Word 长度：</source>
        <translation>Words:</translation>
    </message>
    <message>
        <source>Word 长度</source>
        <translation>Length in words</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>存储区内容</source>
        <translation>Memory contents</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>无法保存 %1：%2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
</context>
<context>
    <name>MemViewTools</name>
    <message>
        <source>转到…</source>
        <translation>Go To…</translation>
    </message>
    <message>
        <source>转到地址（Ctrl+G）</source>
        <translation>Go to an address (Ctrl+G)</translation>
    </message>
    <message>
        <source>查找…</source>
        <translation>Find…</translation>
    </message>
    <message>
        <source>查找字节或文本（Ctrl+F；下一个 F3，上一个 Shift+F3）</source>
        <translation>Find bytes or text (Ctrl+F; next F3, previous Shift+F3)</translation>
    </message>
    <message>
        <source>比较…</source>
        <translation>Compare…</translation>
    </message>
    <message>
        <source>与文件逐字节比较，标出不同的字节</source>
        <translation>Compare with a file byte for byte, marking the bytes that differ</translation>
    </message>
    <message>
        <source>每行：</source>
        <translation>Per line:</translation>
    </message>
    <message>
        <source>每行字节数</source>
        <translation>Bytes a line</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>查找内容</source>
        <translation>Find as</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>要转到的地址</source>
        <translation>Address to go to</translation>
    </message>
    <message>
        <source>如 0x1F800100</source>
        <translation>e.g. 0x1F800100</translation>
    </message>
    <message>
        <source>转到</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>查找：</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>要查找的内容</source>
        <translation>What to find</translation>
    </message>
    <message>
        <source>十六进制字节如 DE AD BE EF，或文本</source>
        <translation>Hex bytes like DE AD BE EF, or text</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>请输入要查找的文本</source>
        <translation>Type the text to find</translation>
    </message>
    <message>
        <source>请输入十六进制字节，每个字节两位，如 DE AD BE EF</source>
        <translation>Type hexadecimal bytes, two digits each, like DE AD BE EF</translation>
    </message>
    <message>
        <source>请先读取存储区</source>
        <translation>Read the memory first</translation>
    </message>
    <message>
        <source>未找到</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>在 0x%1 找到（已从开头继续查找）</source>
        <translation>Found at 0x%1 (went on from the start)</translation>
    </message>
    <message>
        <source>在 0x%1 找到（已从末尾继续查找）</source>
        <translation>Found at 0x%1 (went on from the end)</translation>
    </message>
    <message>
        <source>在 0x%1 找到</source>
        <translation>Found at 0x%1</translation>
    </message>
    <message>
        <source>请输入地址，如 0x1F800100</source>
        <translation>Type an address, like 0x1F800100</translation>
    </message>
    <message>
        <source>已转到 0x%1</source>
        <translation>At 0x%1</translation>
    </message>
    <message>
        <source>还没有读取任何字节</source>
        <translation>nothing has been read yet</translation>
    </message>
    <message>
        <source>显示的是 0x%1 到 0x%2</source>
        <translation>shown are 0x%1 to 0x%2</translation>
    </message>
    <message>
        <source>0x%1 不在显示的范围内（%2）：读取地址已设为它，按“读取”读取</source>
        <translation>0x%1 is not among the bytes shown (%2): it is the read address now; press Read to read it</translation>
    </message>
    <message>
        <source>0x%1 不在显示的范围内（%2）</source>
        <translation>0x%1 is not among the bytes shown (%2)</translation>
    </message>
    <message>
        <source>与文件比较</source>
        <translation>Compare with a File</translation>
    </message>
    <message>
        <source>%1 不是普通文件，不能比较</source>
        <translation>%1 is not a regular file and cannot be compared</translation>
    </message>
    <message>
        <source>无法读取 %1</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <source>与 %1 相同（%2 字节）</source>
        <translation>The same as %1 (%2 bytes)</translation>
    </message>
    <message>
        <source>前 %1 字节与 %2 相同</source>
        <translation>The first %1 bytes are the same as %2</translation>
    </message>
    <message>
        <source>与 %1 有 %2 个字节不同；第一处在 0x%3：这里 %4，文件 %5</source>
        <translation>%2 bytes differ from %1; the first at 0x%3: here %4, in the file %5</translation>
    </message>
    <message>
        <source>（只标出前 %1 段）</source>
        <translation> (only the first %1 runs marked)</translation>
    </message>
    <message>
        <source>；文件有 %1 字节，这里显示 %2 字节</source>
        <translation>; the file has %1 bytes, %2 are shown here</translation>
    </message>
</context>
<context>
    <name>MemoryReadCommand</name>
    <message>
        <source>从 ADDR 读取 LENGTH 字节的内存；打印十六进制转储，或把字节写到 FILE。</source>
        <translation>Read LENGTH bytes of memory from ADDR; print a hex dump, or write the bytes to FILE.</translation>
    </message>
    <message>
        <source>打印 Flash 开头 256 字节的十六进制转储。</source>
        <translation>Print a hex dump of the first 256 bytes of Flash.</translation>
    </message>
    <message>
        <source>把整个 Flash 保存到 flash.bin。</source>
        <translation>Save the whole of Flash in flash.bin.</translation>
    </message>
    <message>
        <source>把原始字节写到标准输出，交给另一个程序。</source>
        <translation>Write the raw bytes to standard output, for another program.</translation>
    </message>
    <message>
        <source>LENGTH 以字节计，可以带 k（1024）或 M（1048576）：64k。目标按整个的 32 位字读取，一次应答最多 %1 个字；更长的读取会被拆分。
FILE 在发送任何内容之前就被打开：无法写入的名字会被拒绝。普通文件会整个被替换，失败时保持原样；字符设备和管道会被写入，而不会被替换。</source>
        <translation>LENGTH counts bytes and takes k (1024) or M (1048576): 64k. The target reads whole 32-bit words, at most %1 in one response; longer reads are split.
FILE is opened before anything is sent: a name that cannot be written is refused. A regular file is replaced whole, or left as it was on a failure; a character device or a pipe is written into, never replaced.</translation>
    </message>
    <message>
        <source>把字节写到 FILE（原始字节，没有文件头），而不是打印；- 表示标准输出。多个串口时，每个串口的字节写到扩展名前加上串口名的 FILE。</source>
        <translation>Write the bytes to FILE (raw, no header) instead of printing them; - is standard output. With several ports, each port&apos;s bytes go to FILE with the port&apos;s name before the extension.</translation>
    </message>
    <message>
        <source>-o -：标准输出用于 JSON 事件；请给出文件名</source>
        <translation>-o -: standard output carries the JSON events; give a file</translation>
    </message>
    <message>
        <source>-o -：标准输出只能接收一个串口的字节；多个串口请给出文件名</source>
        <translation>-o -: standard output takes the bytes of one port; give a file for several</translation>
    </message>
    <message>
        <source>-o：无法写入 %1：%2</source>
        <translation>-o: cannot write %1: %2</translation>
    </message>
    <message>
        <source>目标只发送了 %2 字节中的 %1 字节</source>
        <translation>the target sent %1 of %2 bytes</translation>
    </message>
    <message>
        <source>无法写入标准输出：%1</source>
        <translation>cannot write to standard output: %1</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>-o：串口 %1 和 %2 的字节会写到同一个文件 %3</source>
        <translation>-o: the bytes of ports %1 and %2 would go to the same file %3</translation>
    </message>
    <message>
        <source>ADDR 和 LENGTH：范围超出了地址空间的末尾</source>
        <translation>ADDR and LENGTH: the range runs past the end of the address space</translation>
    </message>
</context>
<context>
    <name>NetworkPort</name>
    <message>
        <source>%1 不是网络端口</source>
        <translation>%1 is not a network port</translation>
    </message>
    <message>
        <source>服务器不接受 RFC 2217 串口控制（COM-PORT-OPTION）；只传字节的端口请用 tcp://</source>
        <translation>the server does not take RFC 2217 port control (COM-PORT-OPTION); use tcp:// for a port that carries bytes only</translation>
    </message>
    <message>
        <source>服务器不接受二进制传输（BINARY）</source>
        <translation>the server does not take binary transmission (BINARY)</translation>
    </message>
    <message>
        <source>服务器把速率设为 %1 而不是 %2</source>
        <translation>the server set the rate to %1 instead of %2</translation>
    </message>
    <message>
        <source>连接已断开</source>
        <translation>the connection was lost</translation>
    </message>
    <message>
        <source>服务器在 %1 ms 内没有确认 %2</source>
        <translation>the server did not acknowledge %2 within %1 ms</translation>
    </message>
    <message>
        <source>tcp:// 端口不能设置速率（速率由服务器决定）</source>
        <translation>a tcp:// port cannot set the rate (the server sets it)</translation>
    </message>
    <message>
        <source>tcp:// 端口没有调制解调器控制线（需要 rfc2217://）</source>
        <translation>a tcp:// port has no modem lines (they need rfc2217://)</translation>
    </message>
    <message>
        <source>服务器在 %1 ms 内没有确认 %2 设置（该串口可能没有调制解调器控制线）</source>
        <translation>the server did not acknowledge the %2 setting within %1 ms (its port may have no modem lines)</translation>
    </message>
    <message>
        <source>服务器拒绝了 %1 设置</source>
        <translation>the server refused the %1 setting</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>host %1 not found</translation>
    </message>
    <message>
        <source>连接被拒绝（服务器没有在这个端口上监听）</source>
        <translation>connection refused (no server listens on this port)</translation>
    </message>
    <message>
        <source>%1 ms 内没有连上</source>
        <translation>not connected within %1 ms</translation>
    </message>
    <message>
        <source>服务器立即关闭了连接（端口正忙？）</source>
        <translation>the server closed the connection at once (the port is busy?)</translation>
    </message>
    <message>
        <source>服务器正忙：%1</source>
        <translation>the server is busy: %1</translation>
    </message>
    <message>
        <source>无法连接 %1：%2</source>
        <translation>cannot connect to %1: %2</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>连接已断开（%1）</source>
        <translation>the connection was lost (%1)</translation>
    </message>
</context>
<context>
    <name>OTPDialog</name>
    <message>
        <source>OTP Test</source>
        <translation>OTP Test</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Word 长度：</source>
        <translation>Words:</translation>
    </message>
    <message>
        <source>Word 长度</source>
        <translation>Length in words</translation>
    </message>
    <message>
        <source>模式：</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>全 &apos;1&apos; 测试</source>
        <translation>All &apos;1&apos; test</translation>
    </message>
    <message>
        <source>随机值测试</source>
        <translation>Random values test</translation>
    </message>
    <message>
        <source>开始测试</source>
        <translation>Start test</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>OtpTestCommand</name>
    <message>
        <source>让引导程序从 ADDR 起测试 WORDS 个 32 位 OTP 字，使用全 1 或随机值。</source>
        <translation>Have the boot loader test WORDS 32-bit words of OTP memory from ADDR with all ones or random values.</translation>
    </message>
    <message>
        <source>用全 1 测试 OTP 开头的 16 个字。</source>
        <translation>Test the first 16 words of OTP with all ones.</translation>
    </message>
    <message>
        <source>用随机值测试 1024 个字。</source>
        <translation>Test 1024 words with random values.</translation>
    </message>
    <message>
        <source>ones（每一位都为 1，默认）或 random。</source>
        <translation>ones (all bits 1, the default) or random.</translation>
    </message>
    <message>
        <source>--mode：“%1”不是 ones 或 random</source>
        <translation>--mode: &apos;%1&apos; is not ones or random</translation>
    </message>
</context>
<context>
    <name>OutputFile</name>
    <message>
        <source>不是普通文件、字符设备或管道</source>
        <translation>Not a regular file, a character device or a pipe</translation>
    </message>
    <message>
        <source>管道没有读取端</source>
        <translation>the pipe has no reader</translation>
    </message>
</context>
<context>
    <name>PingCommand</name>
    <message>
        <source>只做握手连接；说明目标在第几次握手时应答。</source>
        <translation>Connect with the handshake alone; say after how many handshakes the target answered.</translation>
    </message>
    <message>
        <source>在唯一的 USB 串口适配器上握手：目标是否在引导程序中？</source>
        <translation>A handshake on the only USB serial adapter: is the target in its boot loader?</translation>
    </message>
    <message>
        <source>在 /dev/ttyUSB1 上以 9600 波特握手。</source>
        <translation>A handshake on /dev/ttyUSB1 at 9600 baud.</translation>
    </message>
    <message numerus="yes">
        <source>%n 次握手后应答</source>
        <translation>
            <numerusform>answered after %n handshake</numerusform>
            <numerusform>answered after %n handshakes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PortAddress</name>
    <message>
        <source>端口地址 %1 无效：%2</source>
        <translation>the port address %1 is not valid: %2</translation>
    </message>
    <message>
        <source>%1 不能切换速率：tcp:// 只传字节，服务器上的速率不会跟着目标改变；请用 rfc2217://%2:%3 或在服务器上设好速率</source>
        <translation>%1 cannot switch rates: tcp:// carries bytes only, and the server&apos;s line does not follow the target; use rfc2217://%2:%3, or set the rate on the server</translation>
    </message>
    <message>
        <source>只支持 rfc2217://主机:端口 和 tcp://主机:端口</source>
        <translation>only rfc2217://HOST:PORT and tcp://HOST:PORT are supported</translation>
    </message>
    <message>
        <source>缺少端口号（主机:端口）</source>
        <translation>the port number is missing (HOST:PORT)</translation>
    </message>
    <message>
        <source>缺少主机名</source>
        <translation>the host name is missing</translation>
    </message>
    <message>
        <source>端口号必须是 1 到 65535</source>
        <translation>the port number must be from 1 to 65535</translation>
    </message>
</context>
<context>
    <name>PortChooser</name>
    <message>
        <source>-p %1 给出了两次</source>
        <translation>-p %1 is given twice</translation>
    </message>
    <message>
        <source>使用 %1</source>
        <translation>using %1</translation>
    </message>
    <message>
        <source>使用 %1（%2）</source>
        <translation>using %1 (%2)</translation>
    </message>
    <message>
        <source>没有找到 USB 串口适配器，BOOTLDR_PORTS 中也没有串口：请用 -p PORT 或 BOOTLDR_PORT 指定串口</source>
        <translation>no USB serial adapter found, and BOOTLDR_PORTS names no port: give the port with -p PORT or BOOTLDR_PORT</translation>
    </message>
    <message>
        <source>有 %1 个串口都可能连着目标：请用 -p PORT 或 BOOTLDR_PORT 选择一个</source>
        <translation>%1 ports could be the target&apos;s: choose one with -p PORT or BOOTLDR_PORT</translation>
    </message>
    <message>
        <source>已知的串口：</source>
        <translation>Ports known:</translation>
    </message>
    <message>
        <source>在 %1 中给出</source>
        <translation>named in %1</translation>
    </message>
    <message>
        <source>不是 USB 适配器</source>
        <translation>no USB adapter</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>（默认）</source>
        <translation>(default)</translation>
    </message>
    <message>
        <source>%1（默认）</source>
        <translation>%1 (default)</translation>
    </message>
</context>
<context>
    <name>PortIdentity</name>
    <message>
        <source>%1：没有找到 USB 串口适配器</source>
        <translation>%1: no USB serial adapter found</translation>
    </message>
    <message>
        <source>%1：没有找到这个串口</source>
        <translation>%1: no such port found</translation>
    </message>
    <message>
        <source>%1 不止指一个串口：%2</source>
        <translation>%1 names more than one port: %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>PortSession</name>
    <message>
        <source>已切换到 %1 波特</source>
        <translation>switched to %1 baud</translation>
    </message>
    <message>
        <source>目标拒绝了 %1 波特（%2）：保持 %3 波特</source>
        <translation>the target refused %1 baud (%2): staying at %3 baud</translation>
    </message>
    <message>
        <source>下载之前被中断</source>
        <translation>interrupted before the download</translation>
    </message>
    <message>
        <source>已切换回 %1 波特</source>
        <translation>back at %1 baud</translation>
    </message>
    <message>
        <source>无法切换回 %1 波特（%2）：目标可能仍在使用 %3 波特</source>
        <translation>could not switch back to %1 baud (%2): the target may still talk at %3 baud</translation>
    </message>
    <message>
        <source>程序已启动；目标保持 %1 波特</source>
        <translation>the program was started; the target stays at %1 baud</translation>
    </message>
    <message>
        <source>目标可能仍在使用 %1 波特</source>
        <translation>the target may still talk at %1 baud</translation>
    </message>
    <message>
        <source>切换到 %1 波特未得到确认（%2）：在 %3 波特查找目标</source>
        <translation>The switch to %1 baud is not confirmed (%2): looking for the target at %3 baud</translation>
    </message>
    <message>
        <source>目标在 %1 波特应答</source>
        <translation>The target answers at %1 baud</translation>
    </message>
    <message>
        <source>目标在 %1 波特和 %2 波特都没有应答</source>
        <translation>The target answers neither at %1 nor at %2 baud</translation>
    </message>
    <message>
        <source>已降到 %1 波特，从第 %2 帧继续</source>
        <translation>Stepped down to %1 baud, going on from frame %2</translation>
    </message>
    <message>
        <source>无法切换到 %1 波特（%2）</source>
        <translation>Could not switch to %1 baud (%2)</translation>
    </message>
    <message>
        <source>线路无法承载 %1 波特（%2）：降到 %3 波特</source>
        <translation>The line cannot carry %1 baud (%2): stepping down to %3 baud</translation>
    </message>
    <message>
        <source>正在尝试 %1 波特</source>
        <translation>trying %1 baud</translation>
    </message>
    <message>
        <source>已中断：%1/%2 帧已完成</source>
        <translation>Interrupted: %1/%2 frames done</translation>
    </message>
    <message>
        <source>任务运行完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>下载由 %1 波特完成</source>
        <translation>%1 baud carried the download</translation>
    </message>
</context>
<context>
    <name>PortsCommand</name>
    <message>
        <source>列出本工具知道的串口：系统的串口（带描述和 USB 序列号），然后是 BOOTLDR_PORTS 和 BOOTLDR_PORT 中的串口；并标出不给 -p 时使用的那一个。</source>
        <translation>List the serial ports the tool knows: the system&apos;s (with their description and USB serial number), then those named in BOOTLDR_PORTS and BOOTLDR_PORT; the one used when no -p is given is marked.</translation>
    </message>
    <message>
        <source>列出串口，标出默认的那一个。</source>
        <translation>List the ports, the default one marked.</translation>
    </message>
    <message>
        <source>把系统没有列出的串口也算上，以 JSON 输出。</source>
        <translation>With a port the system does not list, as JSON.</translation>
    </message>
</context>
<context>
    <name>RateSearch</name>
    <message>
        <source>在所有波特率下都没有应答（已尝试 %1）</source>
        <translation>no answer at any rate (tried %1)</translation>
    </message>
    <message>
        <source>已中断：设备尚未连接</source>
        <translation>Interrupted: the device was not connected yet</translation>
    </message>
</context>
<context>
    <name>RegisterPanel</name>
    <message>
        <source>请检查地址是否合法</source>
        <translation>Check the address</translation>
    </message>
    <message>
        <source>请检查当前值是否合法</source>
        <translation>Check the value</translation>
    </message>
</context>
<context>
    <name>RegisterReadCommand</name>
    <message>
        <source>读取 32 位寄存器（整个，或 MSB..LSB 位段），打印它的值。</source>
        <translation>Read a 32-bit register, whole or as the bit field MSB..LSB; print its value.</translation>
    </message>
    <message>
        <source>打印 0x40000000 处寄存器的值。</source>
        <translation>Print the value of the register at 0x40000000.</translation>
    </message>
    <message>
        <source>只打印位 15..8。</source>
        <translation>Print bits 15..8 alone.</translation>
    </message>
    <message>
        <source>目标没有发送寄存器的值</source>
        <translation>the target sent no register value</translation>
    </message>
</context>
<context>
    <name>RegisterWriteCommand</name>
    <message>
        <source>写 32 位寄存器（整个，或 MSB..LSB 位段）。</source>
        <translation>Write a 32-bit register, whole or the bit field MSB..LSB.</translation>
    </message>
    <message>
        <source>写整个寄存器。</source>
        <translation>Write the whole register.</translation>
    </message>
    <message>
        <source>把 0b1010 写到位 7..4。</source>
        <translation>Write 0b1010 into bits 7..4.</translation>
    </message>
    <message>
        <source>写 UART 设置寄存器 0x41001111 会切换目标的波特率，串口随之切换；这时 VALUE 必须带有目标的波特率代码（uart 命令会生成它）。</source>
        <translation>A write to the UART setting register 0x41001111 switches the target&apos;s rate, and the port follows it; VALUE must then carry a rate code of the target (the uart command builds it).</translation>
    </message>
    <message>
        <source>VALUE：0x%1 不含目标的波特率代码；uart 命令可以生成设置字</source>
        <translation>VALUE: 0x%1 carries no rate code of the target; the uart command builds the setting word</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>文件太大（%1 字节）</source>
        <translation>file too large (%1 bytes)</translation>
    </message>
</context>
<context>
    <name>ReportCommand</name>
    <message>
        <source>显示报告文件（.csv、.jsonl 或 .sqlite）中符合条件的记录。</source>
        <translation>Show the records of a report file (.csv, .jsonl or .sqlite) that match the filters given.</translation>
    </message>
    <message>
        <source>报告的格式由文件的扩展名决定，与 run 写入时相同。记录按写入的顺序显示为表格（时间为本地时间）；加 --json 时每行一个 JSON 对象，字段与 JSON 行报告相同。给出多个条件时，只显示符合全部条件的记录。</source>
        <translation>The report&apos;s format is told by the file&apos;s suffix, as when run writes it. The records are shown in the order written, as a table (times in local time); with --json one JSON object a line, with the fields of a JSON-lines report. With several filters, only the records that match all of them are shown.</translation>
    </message>
    <message>
        <source>只显示序列号为 N 的记录（十进制，或带 0x 的十六进制）。</source>
        <translation>Only the records of serial number N (decimal, or hexadecimal with 0x).</translation>
    </message>
    <message>
        <source>只显示 TIME 及之后的记录：ISO 8601 日期或日期时间，如 2024-05-06 或 2024-05-06T14:30；不带时区时为本地时间。</source>
        <translation>Only the records at or after TIME: an ISO 8601 date or date and time, such as 2024-05-06 or 2024-05-06T14:30; local time when no zone is given.</translation>
    </message>
    <message>
        <source>只显示这样结束的记录：pass（成功）、fail（其他所有结果），或结果的名称，如 verify-failed。</source>
        <translation>Only the records that ended so: pass (completed), fail (any other outcome), or an outcome&apos;s name, such as verify-failed.</translation>
    </message>
    <message>
        <source>显示 2024 年 5 月 6 日以来失败的设备。</source>
        <translation>Show the devices that failed since 6 May 2024.</translation>
    </message>
    <message>
        <source>以 JSON 显示序列号为 10000042 的设备的记录。</source>
        <translation>Show the records of the device with serial number 10000042 as JSON.</translation>
    </message>
    <message>
        <source>--serial：“%1”不是序列号（十进制，或带 0x 的十六进制，最多 64 位）</source>
        <translation>--serial: “%1” is not a serial number (decimal, or hexadecimal with 0x, up to 64 bits)</translation>
    </message>
    <message>
        <source>--since：“%1”不是 ISO 8601 日期或日期时间（如 2024-05-06 或 2024-05-06T14:30）</source>
        <translation>--since: “%1” is not an ISO 8601 date or date and time (such as 2024-05-06 or 2024-05-06T14:30)</translation>
    </message>
    <message>
        <source>--outcome：“%1”应为 %2 之一</source>
        <translation>--outcome: “%1” should be one of %2</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>工位</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>用时</source>
        <translation>Took</translation>
    </message>
    <message>
        <source>消息</source>
        <translation>Message</translation>
    </message>
    <message numerus="yes">
        <source>%n 条记录符合条件（报告中共 %1 条）</source>
        <translation>
            <numerusform>%n record matches (%1 in the report)</numerusform>
            <numerusform>%n records match (%1 in the report)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Reporter</name>
    <message>
        <source>运行“bootldr --help”了解更多信息。</source>
        <translation>Try &apos;bootldr --help&apos; for more information.</translation>
    </message>
    <message numerus="yes">
        <source>%n 次握手后连接成功，波特率 %1</source>
        <translation>
            <numerusform>connected after %n handshake at %1 baud</numerusform>
            <numerusform>connected after %n handshakes at %1 baud</numerusform>
        </translation>
    </message>
    <message>
        <source>写入</source>
        <translation>write</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>verify</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>read</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>run</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>all</translation>
    </message>
    <message>
        <source>%1 %2%  %3/%4 kB  %5 kB/s  剩余 %6</source>
        <translation>%1 %2%  %3/%4 kB  %5 kB/s  %6 left</translation>
    </message>
    <message>
        <source>警告：%1</source>
        <translation>warning: %1</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>port</translation>
    </message>
    <message>
        <source>退出码</source>
        <translation>exit</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>time</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>result</translation>
    </message>
    <message>
        <source>退出码 %1</source>
        <translation>exit code %1</translation>
    </message>
    <message>
        <source>无法写入标准输出：%1</source>
        <translation>cannot write to standard output: %1</translation>
    </message>
</context>
<context>
    <name>ResponseStatus</name>
    <message>
        <source>执行成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>指令头校验和错误</source>
        <translation>Header checksum error</translation>
    </message>
    <message>
        <source>消息体校验和错误</source>
        <translation>Body checksum error</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>下载写入校验和错误</source>
        <translation>Download checksum error</translation>
    </message>
    <message>
        <source>不支持的命令类型</source>
        <translation>Unsupported command</translation>
    </message>
    <message>
        <source>未定义的状态码</source>
        <translation>Undefined status</translation>
    </message>
    <message>
        <source>错误[%1]：%2</source>
        <translation>Error [%1]: %2</translation>
    </message>
    <message>
        <source>目标拒绝了%1：%2</source>
        <translation>The target refused %1: %2</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>the request</translation>
    </message>
    <message>
        <source>握手</source>
        <translation>the handshake</translation>
    </message>
    <message>
        <source>写到 %1 的下载块</source>
        <translation>the download chunk to %1</translation>
    </message>
    <message>
        <source>下载块</source>
        <translation>a download chunk</translation>
    </message>
    <message>
        <source>从 %1 起擦除 %2 个块</source>
        <translation>the erase of %2 blocks from %1</translation>
    </message>
    <message>
        <source>从 %1 启动</source>
        <translation>the start at %1</translation>
    </message>
    <message>
        <source>读取 %1 起的 %2 个字</source>
        <translation>the read of %2 words at %1</translation>
    </message>
    <message>
        <source>读取寄存器 %1</source>
        <translation>the read of register %1</translation>
    </message>
    <message>
        <source>UART 设置</source>
        <translation>the UART setting</translation>
    </message>
    <message>
        <source>写寄存器 %1</source>
        <translation>the write of register %1</translation>
    </message>
    <message>
        <source>测试 %1 起的 %2 个 OTP 字</source>
        <translation>the OTP test of %2 words at %1</translation>
    </message>
</context>
<context>
    <name>RunCommand</name>
    <message>
        <source>在每个端口上同时运行作业文件：镜像、校验、启动、序列号和报告；加 --loop 时一块板接一块板。</source>
        <translation>Run a job file on every port at once: its images, verification, start, serial numbers and report; with --loop board after board.</translation>
    </message>
    <message>
        <source>作为工位运行：在每个端口上一块板接一块板，直到 Ctrl-C。</source>
        <translation>Run as a station: board after board on every port until Ctrl-C.</translation>
    </message>
    <message>
        <source>在唯一的 USB 串口适配器上运行作业。</source>
        <translation>Run the job on the only USB serial adapter.</translation>
    </message>
    <message>
        <source>在每个 USB 串口适配器上作为工位运行作业，每个设备在 station.csv 中记一条。</source>
        <translation>Run the job as a station on every USB serial adapter, one record per device in station.csv.</translation>
    </message>
    <message numerus="yes">
        <source>作业 %1（SHA-256 %2）：%n 个镜像，%3 字节%4%5</source>
        <translation>
            <numerusform>job %1 (SHA-256 %2): %n image, %3 bytes%4%5</numerusform>
            <numerusform>job %1 (SHA-256 %2): %n images, %3 bytes%4%5</numerusform>
        </translation>
    </message>
    <message>
        <source>，校验</source>
        <translation>, verified</translation>
    </message>
    <message>
        <source>，然后在 0x%1 启动</source>
        <translation>, then start at 0x%1</translation>
    </message>
    <message>
        <source>序列号写到 0x%1（%2），计数取自 %3</source>
        <translation>serial numbers at 0x%1 (%2) from %3</translation>
    </message>
    <message>
        <source>报告：%1</source>
        <translation>report: %1</translation>
    </message>
    <message>
        <source>作业在发送任何内容之前整体载入并检查。每个设备以一行 PASS 或 FAIL 结束，有报告时再写一条记录。加 --loop 时每个端口等待目标（端口出现，或目标应答握手），运行作业，等待板子移走（端口消失，或不再应答），然后重新开始；Ctrl-C 在正在烧录的板子完成后结束循环。
-p 也接受 usb-serial:序列号、usb-path:位置 和 all-usb（见 bootldr ports）。作业文件的格式（每个键和一个示例）见 man 5 bootldr-job。</source>
        <translation type="vanished">The job is loaded and checked whole before anything is sent. Every device ends with one PASS or FAIL line and, with a report, one record. With --loop every port waits for a target (its port appearing, or a target answering the handshake), runs the job, waits until the board is gone (its port gone, or no answer), and starts again; Ctrl-C ends the loop once the boards being programmed are done.
-p also takes usb-serial:SERIAL, usb-path:LOCATION and all-usb (see bootldr ports). The job file&apos;s format (every key, and an example) is in man 5 bootldr-job.</translation>
    </message>
    <message>
        <source>作业在发送任何内容之前整体载入并检查。每个设备以一行 PASS 或 FAIL 结束，有报告时再写一条记录。加 --loop 时每个端口等待目标（端口出现，或目标应答握手），运行作业，等待板子移走（端口消失，或不再应答），然后重新开始；Ctrl-C 在正在烧录的板子完成后结束循环。
--quota N 在所有端口合计通过 N 块板后结束（正在烧录的板子占用名额，失败的板子让出名额），退出码为 0。--on-pass 和 --on-fail 的命令在每块板的记录写入后经系统的 shell 运行，板子的数据只在环境变量中：BOOTLDR_PORT、BOOTLDR_USB_SERIAL、BOOTLDR_SERIAL_NUMBER、BOOTLDR_OUTCOME、BOOTLDR_EXIT_CODE、BOOTLDR_MESSAGE、BOOTLDR_RECORD（报告的 JSON 行）；命令的输出写到标准错误，该端口的下一块板等它结束（最多 60 秒）。
操作员、批次和工单写进每条记录；没有选项时取自 BOOTLDR_OPERATOR、BOOTLDR_BATCH 和 BOOTLDR_WORK_ORDER。
-p 也接受 usb-serial:序列号、usb-path:位置 和 all-usb（见 bootldr ports）。作业文件的格式（每个键和一个示例）见 man 5 bootldr-job。</source>
        <translation>The job is loaded and checked whole before anything is sent. Every device ends with one PASS or FAIL line and, with a report, one record. With --loop every port waits for a target (its port appearing, or a target answering the handshake), runs the job, waits until the board is gone (its port gone, or no answer), and starts again; Ctrl-C ends the loop once the boards being programmed are done.
--quota N ends after N boards passed on all ports together (boards being programmed hold their places, a board that fails frees its place), with exit code 0. The commands of --on-pass and --on-fail run through the system&apos;s shell after each board&apos;s record is written, the board&apos;s data in their environment only: BOOTLDR_PORT, BOOTLDR_USB_SERIAL, BOOTLDR_SERIAL_NUMBER, BOOTLDR_OUTCOME, BOOTLDR_EXIT_CODE, BOOTLDR_MESSAGE, BOOTLDR_RECORD (the report&apos;s JSON line); their output goes to stderr, and the port&apos;s next board waits until the command has ended (60 s at most).
The operator, batch and work order go into every record; without the options they come from BOOTLDR_OPERATOR, BOOTLDR_BATCH and BOOTLDR_WORK_ORDER.
-p also takes usb-serial:SERIAL, usb-path:LOCATION and all-usb (see bootldr ports). The job file&apos;s format (every key, and an example) is in man 5 bootldr-job.</translation>
    </message>
    <message>
        <source>所有端口合计通过 N 块板后结束。</source>
        <translation>End after N boards passed, on all ports together.</translation>
    </message>
    <message>
        <source>操作员，写进每条记录（默认取自 BOOTLDR_OPERATOR）。</source>
        <translation>The operator, written into every record (by default from BOOTLDR_OPERATOR).</translation>
    </message>
    <message>
        <source>批次，写进每条记录（默认取自 BOOTLDR_BATCH）。</source>
        <translation>The batch, written into every record (by default from BOOTLDR_BATCH).</translation>
    </message>
    <message>
        <source>工单，写进每条记录（默认取自 BOOTLDR_WORK_ORDER）。</source>
        <translation>The work order, written into every record (by default from BOOTLDR_WORK_ORDER).</translation>
    </message>
    <message>
        <source>每块板通过并写入记录后运行的命令（板子的数据在环境变量中）。</source>
        <translation>A command run after each board that passed, once its record is written (the board&apos;s data in its environment).</translation>
    </message>
    <message>
        <source>每块板失败并写入记录后运行的命令（板子的数据在环境变量中）。</source>
        <translation>A command run after each board that failed, once its record is written (the board&apos;s data in its environment).</translation>
    </message>
    <message>
        <source>通过 500 块板后结束，记录中写上操作员和批次，每块通过的板子打印一张标签。</source>
        <translation>End after 500 boards passed, with the operator and batch in the records, printing a label for every board that passed.</translation>
    </message>
    <message>
        <source>通过 %1 块板后结束</source>
        <translation>Ends after %1 boards passed</translation>
    </message>
    <message>
        <source>每个设备向 FILE 追加一条记录（.csv，JSON 行的 .jsonl，或 SQLite 数据库 .sqlite），代替作业中的报告。</source>
        <translation>Append one record per device to FILE (.csv, .jsonl for JSON lines, or .sqlite for an SQLite database) instead of the job&apos;s report.</translation>
    </message>
    <message>
        <source>--report：%1 的扩展名应为 .csv、.jsonl 或 .sqlite</source>
        <translation>--report: %1 must end in .csv, .jsonl or .sqlite</translation>
    </message>
    <message>
        <source>身份：读取寄存器 0x%1</source>
        <translation>Identity: read the register at 0x%1</translation>
    </message>
    <message numerus="yes">
        <source>身份：读取 0x%1 起的 %n 个字节</source>
        <translation>
            <numerusform>Identity: read %n byte from 0x%1</numerusform>
            <numerusform>Identity: read %n bytes from 0x%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>擦除：整个 Flash（%n 块）</source>
        <translation>
            <numerusform>Erase: all of Flash (%n block)</numerusform>
            <numerusform>Erase: all of Flash (%n blocks)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>擦除：镜像覆盖的 %n 个 Flash 块</source>
        <translation>
            <numerusform>Erase: %n Flash block the images cover</numerusform>
            <numerusform>Erase: %n Flash blocks the images cover</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RunLog</name>
    <message>
        <source>—— %1 ——</source>
        <translation>—— %1 ——</translation>
    </message>
</context>
<context>
    <name>RunLogPanel</name>
    <message>
        <source>运行日志</source>
        <translation>Run log</translation>
    </message>
    <message>
        <source>运行记录</source>
        <translation>Runs</translation>
    </message>
    <message>
        <source>帧跟踪</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>上次运行的帧跟踪，与 bootldr --trace 相同；不显示密钥加密的数据</source>
        <translation>The last run&apos;s frame trace, as bootldr --trace shows it; keyed data is never shown</translation>
    </message>
    <message>
        <source>记录帧跟踪</source>
        <translation>Record frames</translation>
    </message>
    <message>
        <source>记录以后每次运行的帧，供“帧跟踪”查看和保存</source>
        <translation>Record the frames of every run from now on, to be seen and saved under &quot;Frames&quot;</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制选中的行；未选中时复制全部</source>
        <translation>Copy the lines selected; all of them when none is</translation>
    </message>
    <message>
        <source>保存日志…</source>
        <translation>Save Log…</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>（运行中：结束后显示本次运行的帧跟踪）</source>
        <translation>(running: this run&apos;s frames show when it has ended)</translation>
    </message>
    <message>
        <source>（还没有记录帧跟踪的运行）</source>
        <translation>(no run with its frames recorded yet)</translation>
    </message>
    <message>
        <source>（未记录帧跟踪：勾选“记录帧跟踪”后，下次运行的帧会显示在这里）</source>
        <translation>(frames are not recorded: check &quot;Record frames&quot;, and the next run&apos;s frames show here)</translation>
    </message>
    <message>
        <source>保存日志</source>
        <translation>Save Log</translation>
    </message>
    <message>
        <source>日志文件 (*.log *.txt);;All Files(*)</source>
        <translation>Log files (*.log *.txt);;All Files(*)</translation>
    </message>
    <message>
        <source>帧跟踪（上次运行）：</source>
        <translation>Frames (last run):</translation>
    </message>
    <message>
        <source>日志已保存：%1</source>
        <translation>Log saved: %1</translation>
    </message>
    <message>
        <source>无法保存日志 %1：%2</source>
        <translation>Cannot save the log %1: %2</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>显示或隐藏运行日志（Ctrl+L）</source>
        <translation>Show or hide the run log (Ctrl+L)</translation>
    </message>
    <message>
        <source>重试 %1/%2：%3（第 %4 帧）</source>
        <translation>Retry %1/%2: %3 (frame %4)</translation>
    </message>
    <message>
        <source>目标的波特率已切换为 %1</source>
        <translation>The target&apos;s rate switched to %1</translation>
    </message>
</context>
<context>
    <name>RunPresenter</name>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation>Connection state</translation>
    </message>
    <message>
        <source>正在连接</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>连接失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>在当前帧之后停止任务（Esc）</source>
        <translation>Stop the run after the frame in flight (Esc)</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>正在停止…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <source>正在停止…（当前帧还需约 %1）</source>
        <translation>Stopping… (the frame in flight needs about %1 more)</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>烧录</source>
        <translation>Programming</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Verifying</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>擦除</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>读取寄存器</source>
        <translation>Register read</translation>
    </message>
    <message>
        <source>写入寄存器</source>
        <translation>Register write</translation>
    </message>
    <message>
        <source>读取存储区</source>
        <translation>Memory read</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>OTP 测试</source>
        <translation>OTP test</translation>
    </message>
    <message>
        <source>修改串口参数</source>
        <translation>UART setting</translation>
    </message>
    <message>
        <source>任务</source>
        <translation>Task</translation>
    </message>
    <message>
        <source> · %1 KB/s · 剩余 %2</source>
        <translation> · %1 KB/s · %2 left</translation>
    </message>
    <message>
        <source>已中断：%1 %2</source>
        <translation>Stopped: %1 %2</translation>
    </message>
    <message>
        <source>，%1 KB/s</source>
        <translation>, %1 KB/s</translation>
    </message>
    <message numerus="yes">
        <source>烧录完成：%n 个镜像 %1</source>
        <translation>
            <numerusform>Programmed: %n image, %1</numerusform>
            <numerusform>Programmed: %n images, %1</numerusform>
        </translation>
    </message>
    <message>
        <source>，%1</source>
        <translation>, %1</translation>
    </message>
    <message>
        <source>，已校验</source>
        <translation>, verified</translation>
    </message>
    <message>
        <source>，未校验</source>
        <translation>, not verified</translation>
    </message>
    <message>
        <source>%1完成：%2，%3</source>
        <translation>%1 complete: %2, %3</translation>
    </message>
    <message>
        <source>%1完成，%2</source>
        <translation>%1 complete, %2</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>（%1，%2）</source>
        <translation> (%1, %2)</translation>
    </message>
    <message>
        <source>%1失败：%2</source>
        <translation>%1 failed: %2</translation>
    </message>
    <message>
        <source>未选择串口</source>
        <translation>no port chosen</translation>
    </message>
    <message>
        <source>%1  %2 %3  %4；重试 %5 次</source>
        <translation>%1  %2 %3  %4; retries: %5</translation>
    </message>
    <message>
        <source>    %1：%2 0x%3，%4（%5 字节），CRC-32 0x%6</source>
        <translation>    %1: %2 0x%3, %4 (%5 bytes), CRC-32 0x%6</translation>
    </message>
</context>
<context>
    <name>RunTrace</name>
    <message>
        <source>…… 略去 %1 条 ……</source>
        <translation>…… %1 left out ……</translation>
    </message>
</context>
<context>
    <name>SerialIOHelper</name>
    <message>
        <source>无法打开串口 %1：%2</source>
        <translation>Cannot open serial port %1: %2</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>权限不足，请将用户加入 dialout 组</source>
        <translation>permission denied; add the user to the dialout group</translation>
    </message>
    <message>
        <source>被其他程序占用</source>
        <translation>in use by another program</translation>
    </message>
    <message>
        <source>%1（进程 %2）</source>
        <translation>%1 (process %2)</translation>
    </message>
    <message>
        <source>锁文件指向的进程并没有使用这个串口，已接管该锁文件，请重试</source>
        <translation>the process its lock file names does not use the port: took over its lock file, try again</translation>
    </message>
</context>
<context>
    <name>StationPort</name>
    <message>
        <source>等待 %1 上的目标</source>
        <translation>waiting for a target on %1</translation>
    </message>
    <message>
        <source>等待 %1 出现</source>
        <translation>waiting for %1 to appear</translation>
    </message>
    <message>
        <source>序列号 %1</source>
        <translation>serial number %1</translation>
    </message>
    <message>
        <source>序列号 %1 已退回</source>
        <translation>serial number %1 given back</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>本端口通过 %1，失败 %2</source>
        <translation>%1 passed, %2 failed here</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>等待移走板子</source>
        <translation>waiting for the board to be removed</translation>
    </message>
    <message>
        <source>板子已移走</source>
        <translation>board removed</translation>
    </message>
    <message>
        <source>等待序列号计数文件的锁时被中断</source>
        <translation>Interrupted while waiting for the lock of the serial number counter file</translation>
    </message>
    <message>
        <source>本端口停止：%1</source>
        <translation>this port stops: %1</translation>
    </message>
    <message>
        <source>序列号没有退回</source>
        <translation>the serial number was not given back</translation>
    </message>
    <message>
        <source>报告中没有这块板的记录</source>
        <translation>the report has no record of this board</translation>
    </message>
    <message>
        <source>停止时锁仍被占用：%1</source>
        <translation>stopped while a lock was still held elsewhere: %1</translation>
    </message>
    <message>
        <source>序列号 %1 没有退回</source>
        <translation>serial number %1 not given back</translation>
    </message>
    <message>
        <source>序列号 %1 已用在这块板上，不再发放</source>
        <translation>serial number %1 spent on this board, never issued again</translation>
    </message>
    <message>
        <source>数量已满：等待其他插座上烧录中的板子</source>
        <translation>Quota taken: waiting for the boards being programmed on other sockets</translation>
    </message>
    <message>
        <source>身份 %1</source>
        <translation>identity %1</translation>
    </message>
</context>
<context>
    <name>StationPortsDialog</name>
    <message>
        <source>选择插座</source>
        <translation>Choose Sockets</translation>
    </message>
    <message>
        <source>勾选工位的插座，每个一块：usb-serial: 按适配器的序列号，usb-path: 按插入的位置（重新插入后仍是同一个插座），或按端口名。</source>
        <translation>Tick the station&apos;s sockets, one board each: usb-serial: by the adapter&apos;s serial number, usb-path: by where it is plugged in (the same socket after a re-plug), or by the port&apos;s name.</translation>
    </message>
    <message>
        <source>插座</source>
        <translation>Sockets</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>StationRun</name>
    <message>
        <source>%1 出现了两次</source>
        <translation>%1 is named twice</translation>
    </message>
    <message>
        <source>%1：通过 %2，失败 %3</source>
        <translation>%1: %2 passed, %3 failed</translation>
    </message>
    <message>
        <source>已达到数量：通过 %1 块板，烧录中的板子完成后结束</source>
        <translation>Quota reached: %1 boards passed; the run ends once the boards being programmed are done</translation>
    </message>
</context>
<context>
    <name>StationStartDialog</name>
    <message>
        <source>开始工位</source>
        <translation>Start Station</translation>
    </message>
    <message>
        <source>每条记录都写上操作员、批次和工单（可以留空）。</source>
        <translation>Every record carries the operator, batch and work order (each may stay empty).</translation>
    </message>
    <message>
        <source>操作员(&amp;O)：</source>
        <translation>&amp;Operator:</translation>
    </message>
    <message>
        <source>批次(&amp;B)：</source>
        <translation>&amp;Batch:</translation>
    </message>
    <message>
        <source>工单(&amp;W)：</source>
        <translation>&amp;Work order:</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>StationTile</name>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>… 等待</source>
        <translation>… Waiting</translation>
    </message>
    <message>
        <source>▶ 烧录</source>
        <translation>▶ Programming</translation>
    </message>
    <message>
        <source>✔ 通过</source>
        <translation>✔ PASS</translation>
    </message>
    <message>
        <source>✘ 失败</source>
        <translation>✘ FAIL</translation>
    </message>
    <message>
        <source>■ 已停止</source>
        <translation>■ Stopped</translation>
    </message>
    <message>
        <source>— 未开始</source>
        <translation>— Not started</translation>
    </message>
    <message>
        <source>工位 %1：%2</source>
        <translation>Socket %1: %2</translation>
    </message>
    <message>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <source>通过 %1  失败 %2  良率 %3</source>
        <translation>Passed %1  Failed %2  Yield %3</translation>
    </message>
    <message>
        <source>请放入板子</source>
        <translation>Insert a board</translation>
    </message>
    <message>
        <source>请取下板子</source>
        <translation>Remove the board</translation>
    </message>
    <message>
        <source>序列号 %1</source>
        <translation>Serial number %1</translation>
    </message>
</context>
<context>
    <name>StationWindow</name>
    <message>
        <source>工位 — %1</source>
        <translation>Station — %1</translation>
    </message>
    <message>
        <source>作业：%1</source>
        <translation>Job: %1</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>正在读取作业…</source>
        <translation>Reading the job…</translation>
    </message>
    <message>
        <source>报告：无</source>
        <translation>Report: none</translation>
    </message>
    <message>
        <source>报告：%1</source>
        <translation>Report: %1</translation>
    </message>
    <message>
        <source>没有端口：请在端口列表中接入适配器，或用 BOOTLDR_PORTS 指定</source>
        <translation type="vanished">No ports: plug in adapters for the port list, or name them in BOOTLDR_PORTS</translation>
    </message>
    <message>
        <source>作业已读取，可以开始</source>
        <translation>Job read: ready to start</translation>
    </message>
    <message>
        <source>工位已停止</source>
        <translation>Station stopped</translation>
    </message>
    <message>
        <source>工位运行中：放入板子即开始烧录</source>
        <translation>Station running: a board inserted is programmed</translation>
    </message>
    <message>
        <source>正在停止：烧录中的板子完成后停止</source>
        <translation>Stopping once the boards being programmed are done</translation>
    </message>
    <message>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <source>合计：通过 %1  失败 %2  良率 %3</source>
        <translation>Total: passed %1  failed %2  yield %3</translation>
    </message>
    <message>
        <source>插座…</source>
        <translation>Sockets…</translation>
    </message>
    <message>
        <source>选择插座</source>
        <translation>Choose sockets</translation>
    </message>
    <message>
        <source>数量(&amp;Q)：</source>
        <translation>&amp;Quota:</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>None</translation>
    </message>
    <message>
        <source>数量：通过这么多块板后停止，0 为不限</source>
        <translation>Quota: stop after this many boards passed, 0 for none</translation>
    </message>
    <message>
        <source>工位日志</source>
        <translation>Station log</translation>
    </message>
    <message>
        <source>没有插座：请用“插座…”选择端口</source>
        <translation>No sockets: choose ports with “Sockets…”</translation>
    </message>
    <message>
        <source>没有插座：请在端口列表中接入适配器，或用 BOOTLDR_PORTS 指定，或用“插座…”选择</source>
        <translation>No sockets: plug in adapters for the port list, name them in BOOTLDR_PORTS, or choose them with “Sockets…”</translation>
    </message>
    <message>
        <source>已达到数量：通过 %1 块板，烧录中的板子完成后停止</source>
        <translation>Quota reached: %1 boards passed; stopping once the boards being programmed are done</translation>
    </message>
    <message>
        <source>已达到数量：通过 %1 / %2，工位已停止</source>
        <translation>Quota reached: passed %1 / %2, the station has stopped</translation>
    </message>
    <message>
        <source>%1 / %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>操作员：%1   批次：%2   工单：%3</source>
        <translation>Operator: %1   Batch: %2   Work order: %3</translation>
    </message>
    <message>
        <source>日志（警告和钩子命令的输出）：</source>
        <translation>Log (warnings and the hook commands&apos; output):</translation>
    </message>
</context>
<context>
    <name>SystemErrorText</name>
    <message>
        <source>没有那个文件或目录</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>权限不够</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>不允许的操作</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>是一个目录</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>不是目录</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>设备上没有空间</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>超出磁盘配额</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>设备或资源忙</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>文本文件忙</source>
        <translation>Text file busy</translation>
    </message>
    <message>
        <source>没有那个设备或地址</source>
        <translation>No such device or address</translation>
    </message>
    <message>
        <source>没有那个设备</source>
        <translation>No such device</translation>
    </message>
    <message>
        <source>输入/输出错误</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>断开的管道</source>
        <translation>Broken pipe</translation>
    </message>
    <message>
        <source>符号连接的层数过多</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>打开的文件过多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>系统中打开的文件过多</source>
        <translation>Too many open files in system</translation>
    </message>
    <message>
        <source>无效的参数</source>
        <translation>Invalid argument</translation>
    </message>
    <message>
        <source>资源暂时不可用</source>
        <translation>Resource temporarily unavailable</translation>
    </message>
    <message>
        <source>错误的文件描述符</source>
        <translation>Bad file descriptor</translation>
    </message>
    <message>
        <source>无法分配内存</source>
        <translation>Cannot allocate memory</translation>
    </message>
    <message>
        <source>文件夹 %1 不存在</source>
        <translation>the folder %1 does not exist</translation>
    </message>
</context>
<context>
    <name>TaskRunner</name>
    <message>
        <source>任务运行中，请稍候</source>
        <translation>A task is running, please wait</translation>
    </message>
    <message>
        <source>正在连接设备</source>
        <translation>Connecting to the device</translation>
    </message>
    <message>
        <source>请检查设备连接</source>
        <translation>Check the device connection</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>任务运行完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>已中断：%1/%2 帧已完成</source>
        <translation>Interrupted: %1/%2 frames done</translation>
    </message>
    <message>
        <source>错误：寄存器读取的响应不完整</source>
        <translation>Error: incomplete answer to the register read</translation>
    </message>
    <message>
        <source>校验失败：0x%1</source>
        <translation>Verification failed: 0x%1</translation>
    </message>
    <message>
        <source>校验成功</source>
        <translation>Verification passed</translation>
    </message>
    <message>
        <source>已中断：设备尚未连接</source>
        <translation>Interrupted: the device was not connected yet</translation>
    </message>
    <message>
        <source>操作超时：设备未应答同步请求</source>
        <translation>Timed out: the device did not answer the synchronisation request</translation>
    </message>
    <message>
        <source>操作超时</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>操作超时：收到校验和错误的帧，线路可能有干扰</source>
        <translation>Timed out: frames with wrong checksums came back; the line may be noisy</translation>
    </message>
    <message>
        <source>操作超时：收到的数据无法组成帧，可能是波特率不匹配（当前 %1）</source>
        <translation>Timed out: bytes came back but formed no frame; probably a rate mismatch (now %1 baud)</translation>
    </message>
    <message>
        <source>操作超时：线路上没有任何数据，请检查电源、连线和启动模式</source>
        <translation>Timed out: nothing at all came back; check the power, the cable and the boot mode</translation>
    </message>
    <message>
        <source>串口已断开：%1</source>
        <translation>The serial port is gone: %1</translation>
    </message>
    <message>
        <source>同步请求无应答</source>
        <translation>no answer to the synchronisation request</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>重试 %1/%2：%3</source>
        <translation>Retry %1/%2: %3</translation>
    </message>
    <message>
        <source>应答逾期</source>
        <translation>answer overdue</translation>
    </message>
    <message>
        <source>应答受损</source>
        <translation>answer damaged</translation>
    </message>
    <message>
        <source>错误：设备的应答与请求错位（有请求收到了不止一个应答），结果不可信</source>
        <translation>Error: the device&apos;s answers are out of step with the requests (a request was answered more than once); the result cannot be trusted</translation>
    </message>
    <message>
        <source>操作超时：线路上一直有数据，无法确认之前的应答已全部到达</source>
        <translation>Timed out: bytes kept coming on the line; it cannot be told that every earlier answer has come</translation>
    </message>
    <message>
        <source>正在回读续传的镜像</source>
        <translation>Reading back the resumed image</translation>
    </message>
    <message>
        <source>错误：内存读取的响应不完整：收到 %1 字节，请求 %2 字节</source>
        <translation>Error: the memory read&apos;s answer is short: %1 bytes came of the %2 asked for</translation>
    </message>
    <message>
        <source>错误：内存读取的响应比请求的长：收到 %1 字节，请求 %2 字节</source>
        <translation>Error: the memory read&apos;s answer is longer than asked: %1 bytes came of the %2 asked for</translation>
    </message>
    <message>
        <source>无应答：写入可能已执行，也可能未执行（不会重复写入）</source>
        <translation>No answer: the write may or may not have been done (a write is never sent twice)</translation>
    </message>
    <message>
        <source>无应答：读取可能已在目标上执行（寄存器读取不会重复）</source>
        <translation>No answer: the read may have been carried out on the target (a register read is never sent twice)</translation>
    </message>
    <message>
        <source>%1（无法确认重新出现的是同一设备，不再发送）</source>
        <translation>%1 (cannot tell whether what comes back is the same device; nothing more is sent)</translation>
    </message>
    <message>
        <source>%1（重新出现的是另一个设备，不再发送）</source>
        <translation>%1 (another device came back under its name; nothing more is sent)</translation>
    </message>
    <message>
        <source>续传的镜像不符（%1），从第一块重新烧录</source>
        <translation>The resumed image differs (%1): programming it again from its first chunk</translation>
    </message>
</context>
<context>
    <name>UartCommand</name>
    <message>
        <source>把目标的 UART 切换到 RATE（以及它的时钟源）；串口随之切换。</source>
        <translation>Switch the target&apos;s UART to RATE (and its clock source); the port follows.</translation>
    </message>
    <message>
        <source>把目标切换到 1500000 波特；之后的命令：bootldr -b 1500000 …</source>
        <translation>Switch the target to 1500000 baud; the commands after it: bootldr -b 1500000 ...</translation>
    </message>
    <message>
        <source>保持 115200 波特，把时钟源换成 24 MHz 晶振。</source>
        <translation>Stay at 115200 baud, with the 24 MHz crystal as the clock source.</translation>
    </message>
    <message>
        <source>目标以当前的波特率（-b）应答，此后在 RATE 上接收：之后的命令请给出 -b RATE。波特率已是 RATE 时只发送新的时钟源；没有给出时钟源就什么都不发送。</source>
        <translation>The target answers at the rate it uses now (-b) and listens at RATE from then on: give -b RATE to later commands. At the rate in use already only a new clock source is sent; without one nothing is.</translation>
    </message>
    <message>
        <source>时钟源：default（当前的）、rc24m、xtal24m 或 dpll48m。</source>
        <translation>The clock source: default (the present one), rc24m, xtal24m or dpll48m.</translation>
    </message>
    <message>
        <source>目标已经在使用 %1 波特：什么都没有发送</source>
        <translation>the target talks at %1 baud already: nothing was sent</translation>
    </message>
    <message>
        <source>目标现在使用 %1 波特：之后的命令请给出 -b %1</source>
        <translation>the target talks at %1 baud now: give -b %1 to the next commands</translation>
    </message>
</context>
<context>
    <name>UartSetting</name>
    <message>
        <source>修改串口参数</source>
        <translation>Serial settings</translation>
    </message>
    <message>
        <source>时钟源：</source>
        <translation>Clock source:</translation>
    </message>
    <message>
        <source>时钟源</source>
        <translation>Clock source</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>RC 24M</source>
        <translation>RC 24M</translation>
    </message>
    <message>
        <source>XTAL 24M</source>
        <translation>XTAL 24M</translation>
    </message>
    <message>
        <source>DPLL 48M</source>
        <translation>DPLL 48M</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>预设，或步骤如 dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0（1 为有效，wait 以毫秒计）</source>
        <translation>A preset, or steps such as dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0 (1 asserts, wait in milliseconds)</translation>
    </message>
    <message>
        <source>连接前的复位</source>
        <translation>Reset before connecting</translation>
    </message>
    <message>
        <source>运行后的复位</source>
        <translation>Reset after the run</translation>
    </message>
    <message>
        <source>连接前（DTR/RTS）：</source>
        <translation>Before connecting (DTR/RTS):</translation>
    </message>
    <message>
        <source>运行后（DTR/RTS）：</source>
        <translation>After the run (DTR/RTS):</translation>
    </message>
    <message>
        <source>“%1”不是步骤（dtr=0|1、rts=0|1、wait=毫秒）或预设</source>
        <translation>&apos;%1&apos; is not a step (dtr=0|1, rts=0|1, wait=MS) or a preset</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
</context>
<context>
    <name>WindowActions</name>
    <message>
        <source>打开作业…</source>
        <translation>Open Job…</translation>
    </message>
    <message>
        <source>保存作业…</source>
        <translation>Save Job…</translation>
    </message>
    <message>
        <source>清空列表</source>
        <translation>Clear the List</translation>
    </message>
    <message>
        <source>烧录</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>擦除…</source>
        <translation>Erase…</translation>
    </message>
    <message>
        <source>读取寄存器</source>
        <translation>Read Register</translation>
    </message>
    <message>
        <source>运行日志</source>
        <translation>Run log</translation>
    </message>
    <message>
        <source>作业文件（.bljob）：镜像列表和选项，供 bootldr run 使用；打开 Ctrl+O，保存 Ctrl+S</source>
        <translation>Job files (.bljob): the image list and its options, for bootldr run; open Ctrl+O, save Ctrl+S</translation>
    </message>
    <message>
        <source>烧录列表中的所有镜像（F5）</source>
        <translation>Program every image of the list (F5)</translation>
    </message>
    <message>
        <source>擦除 Flash（Ctrl+E）</source>
        <translation>Erase Flash (Ctrl+E)</translation>
    </message>
    <message>
        <source>读取寄存器（Ctrl+R）</source>
        <translation>Read the register (Ctrl+R)</translation>
    </message>
    <message>
        <source>请先选择 Flash</source>
        <translation>Choose Flash first</translation>
    </message>
    <message>
        <source>工位…</source>
        <translation>Station…</translation>
    </message>
</context>
<context>
    <name>WorkAssignment</name>
    <message>
        <source>操作员 %1</source>
        <translation>operator %1</translation>
    </message>
    <message>
        <source>批次 %1</source>
        <translation>batch %1</translation>
    </message>
    <message>
        <source>工单 %1</source>
        <translation>work order %1</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
</context>
</TS>
