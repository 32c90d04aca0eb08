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
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tool</translation>
    </message>
    <message>
        <source>恢复(&amp;R)</source>
        <translation>&amp;Recover</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>inode 树损坏，按 inode 块查找！</source>
        <translation>The inode tree is damaged: searching the inode blocks!</translation>
    </message>
    <message>
        <source>超级块信息获取开错误,搜索超级块。</source>
        <translation>The superblock could not be read: searching for a superblock copy.</translation>
    </message>
    <message>
        <source>没有找到超级块。</source>
        <translation>No superblock was found.</translation>
    </message>
    <message>
        <source>根目录 inode %1 不在卷内！</source>
        <translation>The root folder's inode %1 lies outside the volume!</translation>
    </message>
    <message>
        <source>根目录 inode %1 无法读取！</source>
        <translation>The root folder's inode %1 cannot be read!</translation>
    </message>
    <message>
        <source>根目录 inode %1 不是文件夹！</source>
        <translation>The root folder's inode %1 is not a folder!</translation>
    </message>
    <message>
        <source>空闲空间树损坏，只按正在使用的文件判断块是否重用！</source>
        <translation>The free-space tree is damaged: block reuse is judged by the files in use only!</translation>
    </message>
    <message>
        <source>已删除文件的区段超出卷，已忽略！</source>
        <translation>An extent of a deleted file lies beyond the volume and was ignored!</translation>
    </message>
    <message>
        <source>已删除文件的部分数据块已被重新使用，不能完整恢复！</source>
        <translation>Some data blocks of a deleted file have been reused: it cannot be recovered whole!</translation>
    </message>
    <message>
        <source>短格式目录 inode %1 的项数超出其数据区！</source>
        <translation>The short-form folder inode %1 holds more entries than its data area!</translation>
    </message>
    <message>
        <source>inumber 与 Inode_number不等！</source>
        <translation>inumber and Inode_number differ!</translation>
    </message>
    <message>
        <source>超级块校验和错误，搜索超级块。</source>
        <translation>The superblock checksum is wrong: searching for a superblock copy.</translation>
    </message>
    <message>
        <source>目录项所指的 inode 无法读取，该项未列出！</source>
        <translation>A folder entry names an inode that cannot be read: the entry is not listed!</translation>
    </message>
    <message>
        <source>inode 校验和错误，其文件按损坏列出！</source>
        <translation>An inode checksum is wrong: its file is listed as damaged!</translation>
    </message>
    <message>
        <source>目录块校验和错误，其中的文件按损坏列出！</source>
        <translation>A folder block checksum is wrong: the files it names are listed as damaged!</translation>
    </message>
    <message>
        <source>extent 树块校验和错误，其映射的数据按无法读取列出！</source>
        <translation>An extent tree block checksum is wrong: the data it maps is listed as unreadable!</translation>
    </message>
    <message>
        <source>be_bb_numrecs 大于10！</source>
        <translation>be_bb_numrecs is greater than 10!</translation>
    </message>
    <message>
        <source>XD2B中，inode id 错误！</source>
        <translation>Wrong inode id in an XD2B block!</translation>
    </message>
    <message>
        <source>%1 (共 %2 次)</source>
        <translation>%1 (%2 times)</translation>
    </message>
    <message>
        <source>文件统计： %1在%2个文件夹中包含 %3个文件</source>
        <translation>Statistics: %1 in %2 folders holding %3 files</translation>
    </message>
    <message>
        <source>即将保存 %1,磁盘空间不够！</source>
        <translation>About to save %1: the disk has not enough free space!</translation>
    </message>
    <message>
        <source>%1 打开错误！</source>
        <translation>%1 cannot be opened!</translation>
    </message>
    <message>
        <source>%1 扇区被扫描</source>
        <translation>%1 sectors scanned</translation>
    </message>
    <message>
        <source>%1 扇区完成镜像</source>
        <translation>%1 sectors imaged</translation>
    </message>
    <message>
        <source>第%1个坏扇区</source>
        <translation>Bad sector %1</translation>
    </message>
    <message>
        <source>正在提取空闲空间</source>
        <translation>Extracting the free space</translation>
    </message>
    <message>
        <source>文件打开失败：%1（%2）</source>
        <translation>Cannot open the file: %1 (%2)</translation>
    </message>
    <message>
        <source>%1 项被找到</source>
        <translation>%1 items found</translation>
    </message>
    <message>
        <source>mft错误</source>
        <translation>MFT error</translation>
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
        <source>扫描删除文件</source>
        <translation>Scan for deleted files</translation>
    </message>
    <message>
        <source>扫描格式化文件</source>
        <translation>Scan a formatted volume</translation>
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
        <source>LVM2 卷组</source>
        <translation>LVM2 volume group</translation>
    </message>
    <message>
        <source>动态磁盘组</source>
        <translation>Dynamic disk group</translation>
    </message>
    <message>
        <source>成员</source>
        <translation>Member</translation>
    </message>
    <message>
        <source>缺失</source>
        <translation>missing</translation>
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
    <message>
        <source>镜像格式</source>
        <translation>Image format</translation>
    </message>
    <message>
        <source>镜像损坏</source>
        <translation>Image damage</translation>
    </message>
    <message>
        <source>分段文件</source>
        <translation>Segment files</translation>
    </message>
    <message>
        <source>数据文件</source>
        <translation>Extent files</translation>
    </message>
    <message>
        <source>父镜像</source>
        <translation>Parent images</translation>
    </message>
    <message>
        <source>案件编号</source>
        <translation>Case number</translation>
    </message>
    <message>
        <source>证据编号</source>
        <translation>Evidence number</translation>
    </message>
    <message>
        <source>检验人</source>
        <translation>Examiner</translation>
    </message>
    <message>
        <source>描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>获取时间</source>
        <translation>Acquired</translation>
    </message>
    <message>
        <source>获取软件版本</source>
        <translation>Software version</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
        <source>保存已停止：已保存 %1 个文件，%2 个文件夹，%3 字节</source>
        <translation>Save stopped: %1 files, %2 folders, %3 bytes saved</translation>
    </message>
    <message>
        <source>保存结束：已保存 %1 个文件，%2 个文件夹，%3 字节</source>
        <translation>Save finished: %1 files, %2 folders, %3 bytes saved</translation>
    </message>
    <message>
        <source>%1 项未能保存：</source>
        <translation>%1 items could not be saved:</translation>
    </message>
    <message>
        <source>%1 项含无法读取的部分：</source>
        <translation>%1 items hold parts that could not be read:</translation>
    </message>
    <message>
        <source>%1 字节无法读取（已写为零）</source>
        <translation>%1 bytes unreadable (written as zeros)</translation>
    </message>
    <message>
        <source>扩展属性未能全部读取（%1）</source>
        <translation>extended attributes not all read (%1)</translation>
    </message>
    <message>
        <source>内容不可信（%1）</source>
        <translation>content not trusted (%1)</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>……另有 %1 项</source>
        <translation>… and %1 more</translation>
    </message>
    <message>
        <source>保存结果</source>
        <translation>Save result</translation>
    </message>
    <message>
        <source>此版本不能读取 %1 的文件系统！</source>
        <translation>This build cannot read the file system of %1!</translation>
    </message>
    <message>
        <source>%1 无法打开：它所在的磁盘不能读取！</source>
        <translation>%1 cannot be opened: its disk cannot be read!</translation>
    </message>
    <message>
        <source>%1 的文件系统无法打开，可试“扫描丢失文件”。</source>
        <translation>The file system of %1 cannot be opened; try "Scan for lost files".</translation>
    </message>
    <message>
        <source>扫描没有在 %1 上找到可读的文件系统！</source>
        <translation>The scan found no readable file system on %1!</translation>
    </message>
    <message>
        <source>写入恢复报告 (DFXML)</source>
        <translation>Write a recovery report (DFXML)</translation>
    </message>
    <message>
        <source>保留文件时间和权限</source>
        <translation>Keep file times and permissions</translation>
    </message>
    <message>
        <source>已保存 %1 / %2 个文件，%3 / %4，%5/秒，剩余 %6</source>
        <translation>Saved %1 / %2 files, %3 / %4, %5/s, %6 left</translation>
    </message>
    <message>
        <source>恢复报告: %1</source>
        <translation>Recovery report: %1</translation>
    </message>
    <message>
        <source>恢复报告 %1 无法写入: %2</source>
        <translation>The recovery report %1 could not be written: %2</translation>
        <source>镜像</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>到磁盘</source>
        <translation>To disk</translation>
    </message>
    <message>
        <source>到文件</source>
        <translation>To file</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>坏扇区数目</source>
        <translation>Bad sector</translation>
    </message>
    <message>
        <source>坏扇区扇区号</source>
        <translation>Sector number</translation>
    </message>
    <message>
        <source>源文件：</source>
        <translation>Source:</translation>
    </message>
    <message>
        <source>起始扇区：</source>
        <translation>Start sector:</translation>
    </message>
    <message>
        <source>扇区数目：</source>
        <translation>Sectors:</translation>
    </message>
    <message>
        <source>目标磁盘：</source>
        <translation>Target disk:</translation>
    </message>
    <message>
        <source>文件路径：</source>
        <translation>File path:</translation>
    </message>
    <message>
        <source>扇区完成镜像</source>
        <translation>sectors imaged</translation>
    </message>
    <message>
        <source>请选择源磁盘信息</source>
        <translation>Choose the source disk</translation>
    </message>
    <message>
        <source>请填写源磁盘镜像大小</source>
        <translation>Fill in the size of the source</translation>
    </message>
    <message>
        <source>请填写源磁盘镜像起始扇区</source>
        <translation>Fill in the source's start sector</translation>
    </message>
    <message>
        <source>请选择目标磁盘信息</source>
        <translation>Choose the target disk</translation>
    </message>
    <message>
        <source>请填写目标磁盘镜像起始扇区</source>
        <translation>Fill in the target's start sector</translation>
    </message>
    <message>
        <source>请选择目标文件路径</source>
        <translation>Choose the image file</translation>
    </message>
    <message>
        <source>打开失败</source>
        <translation>Cannot open</translation>
    </message>
    <message>
        <source>源磁盘镜像起始扇区超出源磁盘的末尾</source>
        <translation>The start sector lies past the end of the source</translation>
    </message>
    <message>
        <source>目标必须是一个磁盘或磁盘上的一个分区</source>
        <translation>The target must be a disk or a partition of a disk</translation>
    </message>
    <message>
        <source>目标分区容纳不下镜像的扇区</source>
        <translation>The target partition cannot hold the sectors of the image</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>该操作可能破坏目标磁盘</source>
        <translation>This may destroy the data on the target disk</translation>
    </message>
    <message>
        <source>镜像失败：</source>
        <translation>Imaging failed: </translation>
    </message>
    <message>
        <source>镜像完毕</source>
        <translation>Imaging finished</translation>
    </message>
    <message>
        <source>%1 个扇区无法读取，镜像中以空格 (0x20) 填充，见坏扇区列表</source>
        <translation>%1 sectors could not be read; the image holds spaces (0x20) there, see the list of bad sectors</translation>
    </message>
    <message>
        <source>；它们记在 %1 中，再次开始只重读它们</source>
        <translation>; they are recorded in %1, and starting again reads only them</translation>
    </message>
    <message>
        <source>分区表或文件系统所说的 %1 个扇区在设备的末尾之外，不在镜像中</source>
        <translation>%1 sectors that the partition table or file system claims lie past the end of the device and are not in the image</translation>
    </message>
    <message>
        <source>请选择源文件</source>
        <translation>Choose a source</translation>
    </message>
    <message>
        <source>提取空闲空间</source>
        <translation>Extract free space</translation>
    </message>
    <message>
        <source>只提取空闲空间</source>
        <translation>Free space only</translation>
    </message>
    <message>
        <source>空闲空间按原始分区结构大小保存</source>
        <translation>Free space at its place in a partition-sized file</translation>
    </message>
    <message>
        <source>请选择分区</source>
        <translation>Choose a partition</translation>
    </message>
    <message>
        <source>请正确选择分区</source>
        <translation>Choose a partition, not a disk</translation>
    </message>
    <message>
        <source>等待当前提取工作完成!</source>
        <translation>Wait until the current extraction has ended!</translation>
    </message>
    <message>
        <source>只能提取FAT32或NTFS分区的空闲空间</source>
        <translation>Free space can only be extracted from FAT32 or NTFS partitions</translation>
    </message>
    <message>
        <source>输出文件不能是要读取的磁盘或镜像文件</source>
        <translation>The output cannot be the disk or image file that is read</translation>
    </message>
    <message>
        <source>提取分区空闲空间</source>
        <translation>Extract the partition's free space</translation>
    </message>
    <message>
        <source>无法提取空闲空间：</source>
        <translation>Cannot extract the free space: </translation>
    </message>
    <message>
        <source>提取失败：</source>
        <translation>Extraction failed: </translation>
    </message>
    <message>
        <source>%1 字节的空闲簇无法读取，输出中以零填充</source>
        <translation>%1 bytes of free clusters could not be read; the output holds zeros there</translation>
    </message>
    <message>
        <source>%1 字节的%2无法读取，其中的簇是否空闲不明，没有提取</source>
        <translation>%1 bytes of the %2 could not be read; whether their clusters are free is not known, and they were not extracted</translation>
    </message>
    <message>
        <source>簇位图</source>
        <translation>cluster bitmap</translation>
    </message>
    <message>
        <source>文件分配表</source>
        <translation>file allocation table</translation>
    </message>
    <message>
        <source>提取完成！</source>
        <translation>Extraction finished!</translation>
    </message>
    <message>
        <source>目标磁盘容纳不下镜像的扇区</source>
        <translation>The target disk cannot hold the sectors of the image</translation>
    </message>
    <message>
        <source>分区表操作</source>
        <translation>Partition table</translation>
    </message>
    <message>
        <source>分区表备份</source>
        <translation>Back up the partition table</translation>
    </message>
    <message>
        <source>分区表恢复</source>
        <translation>Restore the partition table</translation>
    </message>
    <message>
        <source>分区表重建</source>
        <translation>Rebuild the partition table</translation>
    </message>
    <message>
        <source>重建分区表</source>
        <translation>Rebuild the partition table</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>卷标</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>起始位置(sec)</source>
        <translation>Start (sec)</translation>
    </message>
    <message>
        <source>主/逻辑</source>
        <translation>Primary/logical</translation>
    </message>
    <message>
        <source>主</source>
        <translation>Primary</translation>
    </message>
    <message>
        <source>逻辑</source>
        <translation>Logical</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>警告：分区表重建前需备份</source>
        <translation>Warning: back up the partition table before rebuilding it</translation>
    </message>
    <message>
        <source>没有选择磁盘</source>
        <translation>No disk selected</translation>
    </message>
    <message>
        <source>没有正确选择磁盘</source>
        <translation>Select a disk, not a volume</translation>
    </message>
    <message>
        <source>请正确选择磁盘</source>
        <translation>Select a disk, not a volume</translation>
    </message>
    <message>
        <source>不能更改当前系统所在的硬盘分区信息！</source>
        <translation>The partition table of a disk in use cannot be changed!</translation>
    </message>
    <message>
        <source>不能写入磁盘：%1</source>
        <translation>The disk cannot be written: %1</translation>
    </message>
    <message>
        <source>请选择分区操作类型！</source>
        <translation>Choose a partition-table operation!</translation>
    </message>
    <message>
        <source>备份失败：%1</source>
        <translation>Backup failed: %1</translation>
    </message>
    <message>
        <source>备份成功</source>
        <translation>Backup made</translation>
    </message>
    <message>
        <source>备份信息与磁盘不对应</source>
        <translation>The backup was made from another disk</translation>
    </message>
    <message>
        <source>恢复失败：%1</source>
        <translation>Restore failed: %1</translation>
    </message>
    <message>
        <source>恢复成功</source>
        <translation>Restored</translation>
    </message>
    <message>
        <source>将把备份的 %1 个扇区写回磁盘 %2：扇区 %3</source>
        <translation>%1 sectors of the backup will be written back onto %2: sectors %3</translation>
    </message>
    <message>
        <source>选择错误，请从新选择</source>
        <translation>Wrong choice: tick at most four volumes</translation>
    </message>
    <message>
        <source>分区 %1：类型 %2，起始 %3，%4 扇区</source>
        <translation>Entry %1: type %2, start %3, %4 sectors</translation>
    </message>
    <message>
        <source>将把新的分区表写入磁盘 %1：
%2</source>
        <translation>A new partition table will be written onto %1:
%2</translation>
    </message>
    <message>
        <source>分区表操作      Ctrl+Alt+O</source>
        <translation>Partition table      Ctrl+Alt+O</translation>
    </message>
    <message>
        <source>扫描丢失磁盘分区</source>
        <translation>Search for lost partitions</translation>
    </message>
    <message>
        <source>磁头数:</source>
        <translation>Heads:</translation>
    </message>
    <message>
        <source>柱面</source>
        <translation>Cylinder</translation>
    </message>
    <message>
        <source>磁头</source>
        <translation>Head</translation>
    </message>
    <message>
        <source>扇区</source>
        <translation>Sector</translation>
    </message>
    <message>
        <source>扫描分区</source>
        <translation>Partition search</translation>
    </message>
    <message>
        <source>文件系统</source>
        <translation>File system</translation>
    </message>
    <message>
        <source>柱面-磁头-扇区</source>
        <translation>Cylinder-head-sector</translation>
    </message>
    <message>
        <source>分区类型</source>
        <translation>Entry</translation>
    </message>
    <message>
        <source>全盘扫描</source>
        <translation>Disk scan</translation>
    </message>
    <message>
        <source>扫描结束：找到 %1 个分区</source>
        <translation>Search ended: %1 volumes found</translation>
    </message>
    <message>
        <source>创建区域</source>
        <translation>Create region</translation>
    </message>
    <message>
        <source>开始：</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>大小：</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>硬盘大小：</source>
        <translation>Disk size:</translation>
    </message>
    <message>
        <source>数值填写错误，请改写！</source>
        <translation>The value is wrong, please correct it!</translation>
    </message>
    <message>
        <source>数值填写过大，请改写！</source>
        <translation>The value is too large, please correct it!</translation>
    </message>
    <message>
        <source>选择文件系统</source>
        <translation>Choose the file system</translation>
    </message>
    <message>
        <source>文件系统:</source>
        <translation>File system:</translation>
    </message>
    <message>
        <source>起始扇区:</source>
        <translation>Start sector:</translation>
    </message>
    <message>
        <source>大小:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>与其他分区重叠</source>
        <translation>Overlaps another partition</translation>
    </message>
    <message>
        <source>动态磁盘</source>
        <translation>Dynamic disk</translation>
    </message>
    <message>
        <source>卷组的卷依次排列，不表示其所在位置</source>
        <translation>The volumes of a group are drawn one after another, not where they lie</translation>
    </message>
    <message>
        <source>扇区数</source>
        <translation>Sectors</translation>
    </message>
    <message>
        <source>搜索找到的分区</source>
        <translation>Partition found by the search</translation>
    </message>
    <message>
        <source>未识别</source>
        <translation>Unrecognised</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>起始扇区</source>
        <translation>Start sector</translation>
    </message>
    <message>
        <source>超出磁盘末尾</source>
        <translation>Past the end of the disk</translation>
    </message>
    <message>
        <source>超出磁盘末尾（磁盘共 %1 扇区）</source>
        <translation>Past the end of the disk (the disk has %1 sectors)</translation>
    </message>
    <message>
        <source>重叠的分区</source>
        <translation>Overlapping partitions</translation>
    </message>
    <message>
        <source>卷偏移</source>
        <translation>Volume offset</translation>
    </message>
    <message>
        <source>字符</source>
        <translation>Characters</translation>
    </message>
    <message>
        <source>文件偏移</source>
        <translation>File offset</translation>
    </message>
    <message>
        <source>%1 字节无法读取</source>
        <translation>%1 bytes unreadable</translation>
    </message>
    <message>
        <source>〔%1 字节无法读取〕</source>
        <translation>〔%1 bytes unreadable〕</translation>
    </message>
    <message>
        <source>只读取了前 %1 字节</source>
        <translation>Only the first %1 bytes were read</translation>
    </message>
    <message>
        <source>图片不完整: </source>
        <translation>Picture incomplete: </translation>
    </message>
    <message>
        <source>图片数据没有结尾，文件被截断</source>
        <translation>the picture data has no end: the file is cut short</translation>
    </message>
    <message>
        <source>无法解码: %1</source>
        <translation>Cannot decode: %1</translation>
    </message>
    <message>
        <source>%1 × %2 像素</source>
        <translation>%1 × %2 pixels</translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>文件夹: 选择其中的文件以预览</source>
        <translation>Folder: select a file in it to preview</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>显示前 %1</source>
        <translation>Showing the first %1</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>空文件</source>
        <translation>Empty file</translation>
    </message>
    <message>
        <source>读取失败: %1</source>
        <translation>Read failed: %1</translation>
    </message>
    <message>
        <source>选择一个文件以预览其内容</source>
        <translation>Select a file to preview its contents</translation>
    </message>
    <message>
        <source>* 代表任意个字符，? 代表一个字符，不分大小写；不含通配符时查找包含该文字的名称</source>
        <translation>* stands for any characters, ? for one character, case-insensitive; without wildcards, names that contain the text are found</translation>
    </message>
    <message>
        <source>只查已删除的</source>
        <translation>Deleted items only</translation>
    </message>
    <message>
        <source>找到 %1 项（共查看 %2 项）</source>
        <translation>Found %1 items (%2 items looked at)</translation>
    </message>
    <message>
        <source>查找:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>查找文件名（可用 * 和 ?）</source>
        <translation>Find file names (* and ? allowed)</translation>
    </message>
    <message>
        <source>正在查找… 已找到 %1 项</source>
        <translation>Searching… %1 items found</translation>
    </message>
    <message>
        <source>没有可查找的文件</source>
        <translation>No files to search</translation>
    </message>
</context>
</TS>
