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
</context>
<context>
    <name>Download</name>
    <message>
        <source>镜像超出 Flash 区域（结束于 0x%1）：%2</source>
        <translation type="vanished">The image runs past the Flash area (it ends at 0x%1): %2</translation>
    </message>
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
</context>
<context>
    <name>Job</name>
    <message>
        <source>%1 毫秒内未能加锁</source>
        <translation>could not lock it within %1 ms</translation>
    </message>
    <message>
        <source>无法创建锁文件</source>
        <translation>cannot create the lock file</translation>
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
        <source>%1 的扩展名应为 .csv（逗号分隔）或 .jsonl（每行一个 JSON 对象）</source>
        <translation>%1 must end in .csv (comma-separated) or .jsonl (one JSON object a line)</translation>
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
        <source> · %1 KB/s · 剩余 %2</source>
        <translation> · %1 KB/s · %2 left</translation>
    </message>
    <message>
        <source>已中断：%1 %2</source>
        <translation>Stopped: %1 %2</translation>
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
        <source>任务运行 %1/%2</source>
        <translation>Running %1/%2</translation>
    </message>
    <message>
        <source>校验 %1/%2</source>
        <translation>Verifying %1/%2</translation>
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
        <source>错误：内存读取的响应缺少数据</source>
        <translation>Error: the memory read's response carries no data</translation>
    </message>
    <message>
        <source>错误：设备的响应与请求不符</source>
        <translation>Error: the device's response does not fit the request</translation>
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
</context>
</TS>
