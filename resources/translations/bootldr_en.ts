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
        <translation>The image runs past the Flash area (it ends at 0x%1): %2</translation>
    </message>
    <message>
        <source>请先指定需要烧录的 App 文件</source>
        <translation>Add the image files to program first</translation>
    </message>
    <message>
        <source>镜像文件已改变：%1</source>
        <translation>The image file has changed since it was added: %1</translation>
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
