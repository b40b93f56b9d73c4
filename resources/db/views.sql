-- The two views the database provides; the same text serves SQLite and PostgreSQL.

-- Each item line of a receipt with the fee category its charge item has now.
create view sjsfxmb as
  select sjsfxm.xlh as xlh, sfxm.sfxm as sfxm, sjsfxm.sfxm2 as sfxm2, sjsfxm.je as je
    from sjsfxm
    join sfxm on sfxm.sfxm2 = sjsfxm.sfxm2;

-- Receipts with their item lines, limited to the charge items ticked for the per-item report.
create view sfsjsfxmchoose as
  select sfsj.xlh as xlh, sfsj.ylzl as ylzl, sfsj.zyks as zyks, sfsj.rq as rq, sfsj.xm as xm,
         sfsj.lx as lx, sfsj.sfy as sfy, sfsj.ys as ys, sfsj.zf as zf, sfsj.shbzh as shbzh,
         sfsj.blh as blh, sfsj.xb as xb, sjsfxm.sfxm2 as sfxm2, sjsfxm.je as je
    from sfsj
    join sjsfxm on sjsfxm.xlh = sfsj.xlh
    join sfxm on sfxm.sfxm2 = sjsfxm.sfxm2
   where sfxm.choose = 1;
