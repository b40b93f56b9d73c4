-- The rows the database is delivered with.

-- The one row of unit settings; the administrator changes it in the unit-settings window.
insert into dw (dwmc, dz, lxdh, czdh, xylx, xsw, mrlx, iflxh, ifrq)
  values ('本单位名称', '', '', '', '乡镇卫生院', 2, 1, 0, 0);

-- The first user: staff ID 999, no password, administrator (the login window names it).
insert into yh (yhid, yhmc, mm, gly, bz) values ('999', '管理员', null, '是', null);

-- Captions of the columns of the list and edit views.
insert into colname (colid, colnme) values ('dwmc', '单位名称');
insert into colname (colid, colnme) values ('dz', '地址');
insert into colname (colid, colnme) values ('lxdh', '联系电话');
insert into colname (colid, colnme) values ('czdh', '传真');
insert into colname (colid, colnme) values ('xylx', '医院类型');
insert into colname (colid, colnme) values ('xsw', '金额小数位');
insert into colname (colid, colnme) values ('mrlx', '默认收费类别');
insert into colname (colid, colnme) values ('iflxh', '修改流水号');
insert into colname (colid, colnme) values ('ifrq', '修改日期');
insert into colname (colid, colnme) values ('yhid', '工号');
insert into colname (colid, colnme) values ('yhmc', '用户名称');
insert into colname (colid, colnme) values ('mm', '密码');
insert into colname (colid, colnme) values ('gly', '管理员');
insert into colname (colid, colnme) values ('bz', '备注');
insert into colname (colid, colnme) values ('ks', '科室');
insert into colname (colid, colnme) values ('iftygs', '通用公式');
insert into colname (colid, colnme) values ('bt', '补贴金额');
insert into colname (colid, colnme) values ('ys', '医生');
insert into colname (colid, colnme) values ('sfxm2', '收费项目');
insert into colname (colid, colnme) values ('sfxm', '费用类别');
insert into colname (colid, colnme) values ('mrje', '默认金额');
insert into colname (colid, colnme) values ('ifzf', '全额自费');
insert into colname (colid, colnme) values ('ylzl', '收费类别');
insert into colname (colid, colnme) values ('lx', '就诊类型');
insert into colname (colid, colnme) values ('qfx', '起付线');
insert into colname (colid, colnme) values ('bxbl', '报销比例');
insert into colname (colid, colnme) values ('ifxg', '允许修改');
insert into colname (colid, colnme) values ('jsfs', '结算方式');

-- Captions of the receipt columns the reports show, after the receipt form's own labels.
insert into colname (colid, colnme) values ('xlh', '业务流水号');
insert into colname (colid, colnme) values ('shbzh', '社会保障号');
insert into colname (colid, colnme) values ('blh', '病历号');
insert into colname (colid, colnme) values ('zyks', '科室');
insert into colname (colid, colnme) values ('zyh', '住院号');
insert into colname (colid, colnme) values ('rq', '日期');
insert into colname (colid, colnme) values ('xm', '姓名');
insert into colname (colid, colnme) values ('xb', '性别');
insert into colname (colid, colnme) values ('zyrq', '住院日期');
insert into colname (colid, colnme) values ('cyrq', '出院日期');
insert into colname (colid, colnme) values ('ybje', '医保统筹');
insert into colname (colid, colnme) values ('grje', '个人缴费');
insert into colname (colid, colnme) values ('yjje', '已预收');
insert into colname (colid, colnme) values ('bsje', '补收');
insert into colname (colid, colnme) values ('sfy', '收费员');
insert into colname (colid, colnme) values ('shy', '审核员');
insert into colname (colid, colnme) values ('sfdw', '收费单位');
