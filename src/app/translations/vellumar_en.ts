<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>vellumar</name>
    <message>
        <source> 个文件</source>
        <translation> files</translation>
    </message>
    <message>
        <source> 个文件夹中共有 </source>
        <translation> folders hold </translation>
    </message>
    <message>
        <source> 在 </source>
        <translation> in </translation>
    </message>
    <message>
        <source>Korvane数据恢复软件</source>
        <translation>Korvane data recovery</translation>
    </message>
    <message>
        <source>保存当前选中文件     Ctrl+Alt+R</source>
        <translation>Save selected item     Ctrl+Alt+R</translation>
    </message>
    <message>
        <source>保存打勾文件         Ctrl+S</source>
        <translation>Save checked items         Ctrl+S</translation>
    </message>
    <message>
        <source>修改时间</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>全部选择         F5</source>
        <translation>Select all         F5</translation>
    </message>
    <message>
        <source>关于 </source>
        <translation>About </translation>
    </message>
    <message>
        <source>关于     Ctrl+A</source>
        <translation>About     Ctrl+A</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关闭             Ctrl+F4</source>
        <translation>Close             Ctrl+F4</translation>
    </message>
    <message>
        <source>关闭分区       Ctrl+Shift+C</source>
        <translation>Close volume       Ctrl+Shift+C</translation>
    </message>
    <message>
        <source>关闭镜像文件</source>
        <translation>Close image file</translation>
    </message>
    <message>
        <source>分区</source>
        <translation>Partition</translation>
    </message>
    <message>
        <source>分区大小</source>
        <translation>Partition size</translation>
    </message>
    <message>
        <source>分区扫描</source>
        <translation>Scan partition</translation>
    </message>
    <message>
        <source>创建分区镜像文件     Ctrl+Alt+J</source>
        <translation>Image partition     Ctrl+Alt+J</translation>
    </message>
    <message>
        <source>创建区域          Ctrl+Alt+C</source>
        <translation>Create region          Ctrl+Alt+C</translation>
    </message>
    <message>
        <source>创建区域        Ctrl+Alt+C</source>
        <translation>Create region        Ctrl+Alt+C</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>创建镜像文件      Ctrl+Alt+J</source>
        <translation>Create image      Ctrl+Alt+J</translation>
    </message>
    <message>
        <source>创建镜像文件    Ctrl+Alt+J</source>
        <translation>Create image    Ctrl+Alt+J</translation>
    </message>
    <message>
        <source>卷-硬盘</source>
        <translation>Volume - hard disk</translation>
    </message>
    <message>
        <source>取消全部选择     F4</source>
        <translation>Unselect all     F4</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>展开分区文件</source>
        <translation>Opening volume</translation>
    </message>
    <message>
        <source>已删除文件</source>
        <translation>Deleted file</translation>
    </message>
    <message>
        <source>已删除文件夹</source>
        <translation>Deleted folder</translation>
    </message>
    <message>
        <source>帮助     F1</source>
        <translation>Help     F1</translation>
    </message>
    <message>
        <source>总大小 </source>
        <translation>Total </translation>
    </message>
    <message>
        <source>恢复文件       Ctrl+Alt+R</source>
        <translation>Recover       Ctrl+Alt+R</translation>
    </message>
    <message>
        <source>恢复选中文件   Ctrl+S</source>
        <translation>Recover checked   Ctrl+S</translation>
    </message>
    <message>
        <source>您真的要退出程序吗?</source>
        <translation>Do you really want to quit?</translation>
    </message>
    <message>
        <source>扇区大小</source>
        <translation>Sector size</translation>
    </message>
    <message>
        <source>打开镜像文件     Ctrl+O</source>
        <translation>Open image file     Ctrl+O</translation>
    </message>
    <message>
        <source>扫描丢失分区      Ctrl+Alt+P</source>
        <translation>Search partitions      Ctrl+Alt+P</translation>
    </message>
    <message>
        <source>扫描丢失分区    Ctrl+Alt+P</source>
        <translation>Search partitions    Ctrl+Alt+P</translation>
    </message>
    <message>
        <source>扫描丢失文件</source>
        <translation>Scanning lost files</translation>
    </message>
    <message>
        <source>扫描丢失文件     CTrl+L</source>
        <translation>Scan lost files     Ctrl+L</translation>
    </message>
    <message>
        <source>扫描丢失文件     Ctrl+L</source>
        <translation>Scan lost files     Ctrl+L</translation>
    </message>
    <message>
        <source>文件号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>文件大小统计         Ctrl+Alt+A</source>
        <translation>Size statistics         Ctrl+Alt+A</translation>
    </message>
    <message>
        <source>文件大小统计   Ctrl+Alt+A</source>
        <translation>Size statistics   Ctrl+Alt+A</translation>
    </message>
    <message>
        <source>文件父号</source>
        <translation>Parent</translation>
    </message>
    <message>
        <source>文件类型</source>
        <translation>File system</translation>
    </message>
    <message>
        <source>文件统计</source>
        <translation>File statistics</translation>
    </message>
    <message>
        <source>文件读取时间</source>
        <translation>Accessed</translation>
    </message>
    <message>
        <source>是否以FAT做参考</source>
        <translation>Use the FAT</translation>
    </message>
    <message>
        <source>本次保存 %1 Byte</source>
        <translation>Saving %1 bytes</translation>
    </message>
    <message>
        <source>标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>正在</source>
        <translation>Running: </translation>
    </message>
    <message>
        <source>正在保存文件</source>
        <translation>Saving files</translation>
    </message>
    <message>
        <source>正在分析文件，请稍后!</source>
        <translation>Stopping, please wait!</translation>
    </message>
    <message>
        <source>正在执行操作,请稍后...</source>
        <translation>Working, please wait...</translation>
    </message>
    <message>
        <source>正在计算，请稍后...</source>
        <translation>Calculating, please wait...</translation>
    </message>
    <message>
        <source>正常文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>正常文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>此分区已打开！</source>
        <translation>This volume is open already!</translation>
    </message>
    <message>
        <source>没有信息</source>
        <translation>Nothing to save</translation>
    </message>
    <message>
        <source>物理驱动-硬盘</source>
        <translation>Physical drive - hard disk</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>目标盘剩余空间不足，请重新选择盘!</source>
        <translation>Not enough room on the destination; choose another disk!</translation>
    </message>
    <message>
        <source>磁盘</source>
        <translation>Disk</translation>
    </message>
    <message>
        <source>磁盘分区</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>等待当前保存操作完成</source>
        <translation>Wait until the running save ends</translation>
    </message>
    <message>
        <source>等待当前操作完成</source>
        <translation>Wait until the running operation ends</translation>
    </message>
    <message>
        <source>等待当前操作完成！</source>
        <translation>Wait until the running operation ends!</translation>
    </message>
    <message>
        <source>等待当前操作完成，请稍后！</source>
        <translation>Wait until the running operation ends, please!</translation>
    </message>
    <message>
        <source>等待此操作完成！</source>
        <translation>Wait until this operation ends!</translation>
    </message>
    <message>
        <source>系统对象</source>
        <translation>System object</translation>
    </message>
    <message>
        <source>系统文件</source>
        <translation>Image file</translation>
    </message>
    <message>
        <source>请选择存储路径</source>
        <translation>Choose the destination folder</translation>
    </message>
    <message>
        <source>请选择文件</source>
        <translation>Choose a file</translation>
    </message>
    <message>
        <source>起始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>输出路径:</source>
        <translation>Destination:</translation>
    </message>
    <message>
        <source>进度条</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>选择保存路径</source>
        <translation>Choose a destination folder</translation>
    </message>
    <message>
        <source>重新打开磁盘   Ctrl+Alt+D </source>
        <translation>Reopen volume   Ctrl+Alt+D </translation>
    </message>
    <message>
        <source>驱动类型</source>
        <translation>Drive type</translation>
    </message>
</context>
</TS>
