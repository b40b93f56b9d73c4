-- Reference rows of the demo database, so that a new user can write a receipt at once.

update dw set dwmc = '青石镇中心卫生院', dz = '青石镇人民路18号', lxdh = '0571-86000001',
              czdh = '0571-86000002', xylx = '乡镇卫生院';

insert into ks (ks, iftygs, bt, bz) values ('内科', 1, 0, null);
insert into ks (ks, iftygs, bt, bz) values ('外科', 1, 0, null);
insert into ks (ks, iftygs, bt, bz) values ('儿科', 1, 0, null);
insert into ks (ks, iftygs, bt, bz) values ('妇产科', 1, 50, '住院分娩补贴');
insert into ks (ks, iftygs, bt, bz) values ('中医科', 0, 0, null);

insert into ys (ys, lxdh, bz) values ('王建国', '13800000001', '内科');
insert into ys (ys, lxdh, bz) values ('李淑芬', '13800000002', '妇产科');
insert into ys (ys, lxdh, bz) values ('陈志强', '13800000003', '外科');
insert into ys (ys, lxdh, bz) values ('赵丽华', '13800000004', '儿科');

insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('西药费', '医药费', 0, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('中成药费', '医药费', 0, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('中草药费', '医药费', 0, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('挂号费', '诊查费', 1, 1, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('诊查费', '诊查费', 5, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('治疗费', '治疗费', 0, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('化验费', '治疗费', 0, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('检查费', '治疗费', 0, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('手术费', '治疗费', 0, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('床位费', '其他', 20, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('护理费', '其他', 10, 0, null, 1);
insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('材料费', '其他', 0, 1, null, 1);

insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values ('合作医疗', '门诊', 0, 0.3, 0);
insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values ('合作医疗', '急诊', 0, 0.35, 0);
insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values ('合作医疗', '住院', 200, 0.6, 1);
insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values ('普通收费', '门诊', 0, 0, 0);
insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values ('普通收费', '急诊', 0, 0, 0);
insert into bxbl (ylzl, lx, qfx, bxbl, ifxg) values ('普通收费', '住院', 0, 0, 0);

insert into sfxmbxbl (ylzl, lx, sfxm2, sfxm, bxbl) values ('合作医疗', '门诊', '西药费', '医药费', 0.4);
insert into sfxmbxbl (ylzl, lx, sfxm2, sfxm, bxbl) values ('合作医疗', '门诊', '中草药费', '医药费', 0.5);
insert into sfxmbxbl (ylzl, lx, sfxm2, sfxm, bxbl) values ('合作医疗', '住院', '西药费', '医药费', 0.65);
insert into sfxmbxbl (ylzl, lx, sfxm2, sfxm, bxbl) values ('合作医疗', '住院', '手术费', '治疗费', 0.7);
insert into sfxmbxbl (ylzl, lx, sfxm2, sfxm, bxbl) values ('合作医疗', '急诊', '检查费', '治疗费', 0.4);

insert into jsfs (jsfs, bz) values ('现金', null);
insert into jsfs (jsfs, bz) values ('银行卡', null);
insert into jsfs (jsfs, bz) values ('医保卡', null);
