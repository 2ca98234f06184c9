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
        <translation>Encrypt image</translation>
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
        <translation>Start after programming</translation>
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
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation>Connection state</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>镜像</source>
        <translation>Image</translation>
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
        <source> (虚拟串口)</source>
        <translation> (virtual port)</translation>
    </message>
    <message>
        <source>请先选择 App 类型</source>
        <translation>Choose the image type first</translation>
    </message>
    <message>
        <source>请检查地址是否合法</source>
        <translation>Check the address</translation>
    </message>
    <message>
        <source>请检查当前值是否合法</source>
        <translation>Check the value</translation>
    </message>
    <message>
        <source>请选择 App 程序文件</source>
        <translation>Choose image files</translation>
    </message>
    <message>
        <source>Bin(*.bin);;All Files(*)</source>
        <translation>Images (*.bin);;All files (*)</translation>
    </message>
    <message>
        <source>请检查密钥是否合法</source>
        <translation>Check the key</translation>
    </message>
    <message>
        <source>请先指定需要烧录的 App 文件</source>
        <translation>Add the image files to program first</translation>
    </message>
    <message>
        <source>正在从地址 0x%1启动</source>
        <translation>Starting at address 0x%1</translation>
    </message>
    <message>
        <source>请检查长度是否合法（最多 %1 Word）</source>
        <translation>Check the length (at most %1 words)</translation>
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
    <name>TaskEngine</name>
    <message>
        <source>正在连接设备</source>
        <translation type="vanished">Connecting to the device</translation>
    </message>
    <message>
        <source>请检查设备连接</source>
        <translation type="vanished">Check the device connection</translation>
    </message>
    <message>
        <source>错误：寄存器读取的响应不完整</source>
        <translation type="vanished">Error: incomplete answer to the register read</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation type="vanished">Connected</translation>
    </message>
    <message>
        <source>任务运行 %1/%2</source>
        <translation type="vanished">Running %1/%2</translation>
    </message>
    <message>
        <source>任务运行完成</source>
        <translation type="vanished">Done</translation>
    </message>
    <message>
        <source>操作超时</source>
        <translation type="vanished">Timed out</translation>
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
